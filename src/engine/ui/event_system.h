// EventSystem: turns the input module's touches into UI events, once per frame in its Update, so
// synthetic touches (tests, bots, replays) reach buttons exactly as real ones do. A press goes to
// the nearest down or click handler at or above the topmost hit; lifting the finger over the same
// handler clicks it. Moving further than DragThreshold pixels starts a drag on the nearest drag
// handler; a drag taken by another node than the pressed one cancels the click. It also answers
// whether a finger is over the UI, and feeds typed text to the selected input field.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/input/input.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/ui_events.h"

namespace zarn {

class InputField;

class EventSystem : public Component {
  ZARN_COMPONENT(EventSystem)
 public:
  /// The most recently enabled event system, or null.
  static EventSystem* Current();

  float DragThreshold = 10;  ///< pixels

  /// True when finger `pointerId` is over a UI element that takes raycasts; -1 asks about the
  /// pointer (finger 0, the mouse on desktop). A finger that is not down is over nothing.
  bool IsPointerOverGameObject(int pointerId = -1);
  /// Hits of every enabled raycaster, canvases in sorting order, each in draw order (topmost last).
  void RaycastAll(Vec2 screen, std::vector<RaycastResult>& out);
  /// Topmost node under a screen point, or null.
  Node* TopmostAt(Vec2 screen);

  /// Handles one touch as Update does for each touch of the frame.
  void ProcessTouch(const Touch& touch);

  Node* Selected() const { return _selected.Get(); }
  /// Moves the focus (an input field ends its edit when it loses it).
  void SetSelected(Node* node);

  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  ~EventSystem() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  struct Pointer {
    int id = -1;
    PointerEventData data;
  };
  Pointer* FindPointer(int id, bool create);
  void Release(Pointer& p, bool click);
  void Unregister();

  static constexpr int kMaxPointers = 10;
  Pointer _pointers[kMaxPointers];
  std::vector<RaycastResult> _hits;
  Ref<Node> _selected;
  std::vector<EventSystem*>* _joined = nullptr;  // the engine's list, which outlives its event systems
};

/// The nearest component implementing H on `node` or its ancestors (enabled, active), and its node.
template <class H>
H* FindUiHandler(Node* node, Node** owner = nullptr);

}  // namespace zarn
