/*
 * Keeps the current engine's enabled canvases in a sorted list, and lays each one out from the
 * screen size down. Layout places the canvas node in screen pixels and scales it, so everything
 * below works in canvas units; LayoutChildren then walks the tree, parents before children,
 * because each child is sized against its parent's result. CanvasGroup folds alpha and flags
 * either downwards with Combine or upwards with Effective.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/render/screen.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/rect_transform.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Canvas);
ZARN_REGISTER_COMPONENT(CanvasGroup);

namespace {
// The current engine's enabled canvases.
struct Canvases {
  std::vector<Canvas*> items;
};
std::vector<Canvas*>& Registry() { return Engine::Get().State<Canvases>().items; }
}  // namespace

// Blends the two ratios as logarithms, and returns 1 for non-positive sizes, which keeps zero out
// of the divisions and log2. The minimum height only ever lowers the scale: a 1920x1080 screen
// with reference 1080x1920 and match 0 gives 1.78, but minHeight 1600 caps it at 1080 / 1600 =
// 0.675.
float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match, float minHeight) {
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float lw = std::log2(screen.x / reference.x);
  float lh = std::log2(screen.y / reference.y);
  const float scale = std::exp2(Lerp(lw, lh, Clamp01(match)));
  return minHeight > 0 ? std::min(scale, screen.y / minHeight) : scale;
}

float Canvas::ScaleFactor() const {
  return ScaleFor({static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())},
                  ReferenceResolution, MatchWidthOrHeight, MinHeight);
}

Vec2 Canvas::Size() const {
  float s = ScaleFactor();
  return {Screen::Width() / s, Screen::Height() / s};
}

void Canvas::EnsureLayout() {
  Vec2 screen{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  // A changed screen size forces a new layout within the same frame; changes to nodes alone do
  // not.
  if (_laidOutFrame == Time::FrameCount() && _laidOutScreen == screen) return;
  Layout();
}

void Canvas::Layout() {
  _laidOutFrame = Time::FrameCount();
  _laidOutScreen = {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  Node& node = GetNode();
  float s = ScaleFactor();
  Vec2 size{Screen::Width() / s, Screen::Height() / s};
  Vec2 pivot{0.5f, 0.5f};
  if (auto* rt = node.GetComponent<RectTransform>()) pivot = rt->Pivot();
  // The node sits at its pivot point: pivot 0.5, 0.5 on a 1080x1920 screen gives 540, 960.
  Vec3 pos{Screen::Width() * pivot.x, Screen::Height() * pivot.y, 0};
  // Only write what changed: every write bumps the node's transform version.
  if (node.Position() != pos) node.SetPosition(pos);
  if (node.LocalScale() != Vec3{s, s, 1}) node.SetLocalScale({s, s, 1});
  if (node.LocalRotation() != Quat::Identity()) node.SetLocalRotation(Quat::Identity());
  LayoutChildren(node, size, pivot);
}

void Canvas::LayoutChildren(Node& node, Vec2 size, Vec2 pivot) {
  RectTransform* own = node.GetComponent<RectTransform>();
  LayoutGroup* group = own ? own->GetParts().layout : node.GetComponent<LayoutGroup>();
  if (group && group->Enabled()) {
    group->Arrange(size);
    // A group that fits its own height changed the size its children are laid out in.
    if (own && !own->GetParts().canvas) size = own->Size();
  }
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    Node* child = node.Child(i);
    if (!child->ActiveSelf()) continue;
    if (auto* rt = child->GetComponent<RectTransform>()) {
      if (rt->GetParts().canvas) continue;  // a nested canvas lays itself out
      Vec2 childSize = rt->ApplyLayout(size, pivot);
      LayoutChildren(*child, childSize, rt->Pivot());
    } else if (!child->GetComponent<Canvas>()) {
      // A plain node has no rectangle of its own, so its children are laid out in the size and
      // pivot of the nearest rectangle above.
      LayoutChildren(*child, size, pivot);
    }
  }
}

void Canvas::Unregister() {
  // Leaves through the list it joined, not through the current engine's. The null check makes
  // repeated calls harmless, as when OnDisable is followed by the destructor.
  if (!_joined) return;
  std::erase(*_joined, this);
  _joined = nullptr;
}

void Canvas::OnEnable() {
  // Leaving first keeps a canvas from being listed twice.
  Unregister();
  auto& r = Registry();
  _joined = &r;
  r.push_back(this);
  std::stable_sort(r.begin(), r.end(),
                   [](Canvas* a, Canvas* b) { return a->SortingOrder < b->SortingOrder; });
}

Canvas::~Canvas() { Unregister(); }

void Canvas::OnDisable() { Unregister(); }

const std::vector<Canvas*>& Canvas::All() {
  // Orders can change after a canvas was enabled.
  auto& r = Registry();
  auto byOrder = [](Canvas* a, Canvas* b) { return a->SortingOrder < b->SortingOrder; };
  // Sorts the live list in place and returns a reference to it, so enabling or disabling a canvas
  // while iterating changes what the caller walks.
  if (!std::is_sorted(r.begin(), r.end(), byOrder)) std::stable_sort(r.begin(), r.end(), byOrder);
  return r;
}

Canvas* Canvas::Of(const Node& node) {
  if (auto* rt = node.GetComponent<RectTransform>()) return rt->GetCanvas();
  return node.GetComponentInParent<Canvas>();
}

void Canvas::VisitFields(FieldVisitor& v) {
  Visit(v, "ReferenceResolution", ReferenceResolution);
  Visit(v, "MatchWidthOrHeight", MatchWidthOrHeight);
  Visit(v, "MinHeight", MinHeight);
  Visit(v, "SortingOrder", SortingOrder);
}

void CanvasGroup::VisitFields(FieldVisitor& v) {
  Visit(v, "Alpha", Alpha);
  Visit(v, "Interactable", Interactable);
  Visit(v, "BlocksRaycasts", BlocksRaycasts);
  Visit(v, "IgnoreParentGroups", IgnoreParentGroups);
}

CanvasGroup::State CanvasGroup::Combine(State parent, const Node& node) {
  State s = parent;
  node.ForEachComponent([&](Component& c) {
    auto* g = dynamic_cast<CanvasGroup*>(&c);
    if (!g || !g->Enabled()) return;
    // Drops everything gathered so far: with a parent alpha of 0.5, a group of 0.8 gives 0.4, or
    // 0.8 when it ignores its parents.
    if (g->IgnoreParentGroups) s = State{};
    s.alpha *= g->Alpha;
    s.interactable = s.interactable && g->Interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->BlocksRaycasts;
  });
  return s;
}

CanvasGroup::State CanvasGroup::Combine(State parent, const CanvasGroup* g) {
  if (!g || !g->Enabled()) return parent;
  State s = g->IgnoreParentGroups ? State{} : parent;
  s.alpha *= g->Alpha;
  s.interactable = s.interactable && g->Interactable;
  s.blocksRaycasts = s.blocksRaycasts && g->BlocksRaycasts;
  return s;
}

CanvasGroup::State CanvasGroup::Effective(const Node& node) {
  State s;
  for (const Node* n = &node; n; n = n->Parent()) {
    bool stop = false;
    n->ForEachComponent([&](Component& c) {
      auto* g = dynamic_cast<CanvasGroup*>(&c);
      if (!g || !g->Enabled()) return;
      s.alpha *= g->Alpha;
      s.interactable = s.interactable && g->Interactable;
      s.blocksRaycasts = s.blocksRaycasts && g->BlocksRaycasts;
      stop = stop || g->IgnoreParentGroups;
    });
    // Tested only after the node's whole component list, so every enabled group on the node counts
    // before the climb ends. Going upwards works because multiplying and AND give the same result
    // in either order.
    if (stop) break;
  }
  return s;
}

}  // namespace zarn
