/*
 * Turns touches into down, up, click and drag calls on the components found by walking up from the
 * topmost hit node. Update first brings canvas layouts up to date, then runs the frame's touches
 * through one slot per finger, and last sends typed keys to the focused input field. A slot
 * remembers the pressed and dragged nodes between frames; since handlers may change the tree,
 * those references are checked for null when used. Hit tests share one scratch list, which
 * TopmostAt overwrites.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(EventSystem);

namespace {
// The current engine's enabled event systems, latest last.
struct EventSystems {
  std::vector<EventSystem*> items;
};
std::vector<EventSystem*>& Systems() { return Engine::Get().State<EventSystems>().items; }
}  // namespace

// The first enabled component of type H on a node wins; a disabled one is passed over and the
// search goes on upwards. The owner is written only on success, so callers set it to null
// beforehand.
template <class H>
H* FindUiHandler(Node* node, Node** owner) {
  for (Node* n = node; n; n = n->Parent()) {
    H* found = nullptr;
    n->ForEachComponent([&](Component& c) {
      if (!found && c.Enabled())
        if (auto* h = dynamic_cast<H*>(&c)) found = h;
    });
    if (found) {
      if (owner) *owner = n;
      return found;
    }
  }
  return nullptr;
}
// The template body lives in this source file, so other files can link only against the types
// instantiated here. A new handler interface needs its own line.
template PointerDownHandler* FindUiHandler<PointerDownHandler>(Node*, Node**);
template PointerUpHandler* FindUiHandler<PointerUpHandler>(Node*, Node**);
template PointerClickHandler* FindUiHandler<PointerClickHandler>(Node*, Node**);
template DragHandler* FindUiHandler<DragHandler>(Node*, Node**);

// Copes with having no engine or no event system state, and returns null in both cases.
EventSystem* EventSystem::Current() {
  Engine* engine = Engine::Current();
  const EventSystems* s = engine ? engine->FindState<EventSystems>() : nullptr;
  return s && !s->items.empty() ? s->items.back() : nullptr;
}

void EventSystem::Unregister() {
  if (!_joined) return;
  std::erase(*_joined, this);
  _joined = nullptr;
}

// Leaving before joining avoids a duplicate and moves a re-enabled system to the end of the list,
// where Current picks it up.
void EventSystem::OnEnable() {
  Unregister();
  _joined = &Systems();
  _joined->push_back(this);
}
void EventSystem::OnDisable() { Unregister(); }
EventSystem::~EventSystem() { Unregister(); }

void EventSystem::VisitFields(FieldVisitor& v) { Visit(v, "DragThreshold", DragThreshold); }

// Canvases come in sorting order and append their hits, so the last hit belongs to the highest
// canvas that was hit. A canvas without a GraphicRaycaster contributes nothing and lets touches
// through to those below.
void EventSystem::RaycastAll(Vec2 screen, std::vector<RaycastResult>& out) {
  out.clear();
  for (Canvas* c : Canvas::All()) {
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* r = c->GetNode().GetComponent<GraphicRaycaster>()) r->Raycast(screen, out);
  }
}

Node* EventSystem::TopmostAt(Vec2 screen) {
  RaycastAll(screen, _hits);
  return _hits.empty() ? nullptr : _hits.back().node;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
  int id = pointerId < 0 ? 0 : pointerId;
  for (int i = 0; i < Input::TouchCount(); ++i) {
    Touch t = Input::GetTouch(i);
    if (t.fingerId == id) return TopmostAt(t.position) != nullptr;
  }
  return false;
}

// Returns the finger's existing slot, or with `create` a free one, marked by a negative id. When
// all ten slots are taken the result is null and the touch is ignored.
EventSystem::Pointer* EventSystem::FindPointer(int id, bool create) {
  for (auto& p : _pointers)
    if (p.id == id) return &p;
  if (!create) return nullptr;
  for (auto& p : _pointers)
    if (p.id < 0) {
      p = Pointer{};
      p.id = id;
      return &p;
    }
  return nullptr;
}

void EventSystem::SetSelected(Node* node) {
  Node* old = _selected.Get();
  if (old == node) return;
  // Stored before the old field is deactivated, so code run by the deactivation already sees the
  // new focus, and selecting the same node again from there returns at once.
  _selected = node;
  if (old)
    if (auto* f = old->GetComponent<InputField>()) f->DeactivateInputField(false);
}

// Calls go out in the order up, click, end of drag. The slot is freed last, because the handlers
// receive event data that lives inside it.
void EventSystem::Release(Pointer& p, bool click) {
  PointerEventData& e = p.data;
  Node* pressed = e.pressed.Get();
  if (pressed) {
    if (auto* up = FindUiHandler<PointerUpHandler>(pressed)) up->OnPointerUp(e);
    if (click) {
      Node* clickOwner = nullptr;
      // Hit-tested after OnPointerUp, so a change that handler makes to the tree counts. Comparing
      // handler owners rather than hit nodes lets a press on a button's label and a release on its
      // background still click.
      Node* top = TopmostAt(e.position);
      auto* h = FindUiHandler<PointerClickHandler>(top, &clickOwner);
      if (h && clickOwner == pressed) h->OnPointerClick(e);
    }
  }
  if (e.dragging)
    if (Node* d = e.dragged.Get())
      if (auto* dh = FindUiHandler<DragHandler>(d)) dh->OnEndDrag(e);
  p.id = -1;
}

void EventSystem::ProcessTouch(const Touch& t) {
  // Only a Began touch may claim a slot. Later phases of a finger that has none are dropped, such
  // as one that found the slots full.
  Pointer* p = FindPointer(t.fingerId, t.phase == TouchPhase::Began);
  if (!p) return;
  PointerEventData& e = p->data;
  // Has to be computed before the position is overwritten. For Began the reset below discards it,
  // since the slot held no earlier position of this touch.
  e.delta = t.position - e.position;
  e.position = t.position;
  switch (t.phase) {
    case TouchPhase::Began: {
      e = PointerEventData{};
      e.pointerId = t.fingerId;
      e.position = e.pressPosition = t.position;
      Node* top = TopmostAt(t.position);
      e.hovered = top;
      Node* owner = nullptr;
      if (auto* down = FindUiHandler<PointerDownHandler>(top, &owner)) {
        // Set before the call so the handler can read it from the event.
        e.pressed = owner;
        down->OnPointerDown(e);
      } else if (FindUiHandler<PointerClickHandler>(top, &owner)) {
        e.pressed = owner;
      }
      Node* dragOwner = nullptr;
      // Only remembers a candidate; the drag begins once the finger has moved far enough.
      if (FindUiHandler<DragHandler>(top, &dragOwner)) e.dragged = dragOwner;
      // A press anywhere else takes the focus from an input field.
      if (Node* sel = _selected.Get(); sel && sel != e.pressed.Get()) SetSelected(nullptr);
      break;
    }
    case TouchPhase::Moved:
    case TouchPhase::Stationary: {
      Node* d = e.dragged.Get();
      if (!d) break;
      auto* dh = FindUiHandler<DragHandler>(d);
      if (!dh) break;
      // Measured from the press position, not from the last frame, so slow movement adds up. With
      // a threshold of 10, a move of 6 across and 8 up is exactly 10 and starts the drag.
      if (!e.dragging && (e.position - e.pressPosition).Length() >= DragThreshold) {
        e.dragging = true;
        // A scrolling list taking over from a button inside it: the button gets its up call, and
        // clearing the pressed node keeps Release from clicking it. When one node handles both,
        // the press stays and can still end in a click.
        if (Node* pr = e.pressed.Get(); pr && pr != d) {
          if (auto* up = FindUiHandler<PointerUpHandler>(pr)) up->OnPointerUp(e);
          e.pressed = nullptr;
        }
        dh->OnBeginDrag(e);
      }
      // The frame that starts a drag sends both OnBeginDrag and OnDrag; a finger at rest sends
      // neither.
      if (e.dragging && e.delta != Vec2{}) dh->OnDrag(e);
      break;
    }
    case TouchPhase::Ended:
      Release(*p, true);
      break;
    case TouchPhase::Canceled:
      // A cancelled touch still gets its up and end-of-drag calls, so handlers can leave their
      // pressed state, but no click.
      Release(*p, false);
      break;
  }
}

void EventSystem::Update() {
  // Positions are current after every frame, also for code that reads them without a renderer.
  for (Canvas* c : Canvas::All())
    if (c->IsActiveAndEnabled()) c->EnsureLayout();
  // Runs after the layouts, so hits are tested against current rectangles, and before the
  // keyboard, so text typed in the frame of a tap goes to the newly focused field.
  for (int i = 0; i < Input::TouchCount(); ++i) ProcessTouch(Input::GetTouch(i));
  if (Node* sel = _selected.Get()) {
    if (auto* field = sel->GetComponent<InputField>(); field && field->IsFocused()) {
      if (!Input::InputString().empty()) field->AppendText(Input::InputString());
      if (Input::GetKeyDown(KeyCode::Backspace)) field->Backspace();
      if (Input::GetKeyDown(KeyCode::Return)) field->Submit();
    }
  } else if (_selected) {
    // The reference is set but its node is gone, so it is dropped.
    _selected = nullptr;
  }
}

}  // namespace zarn
