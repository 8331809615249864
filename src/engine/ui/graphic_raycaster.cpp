/*
 * Collects raycast hits by walking the canvas's node tree depth first, a node's own graphics
 * before its children. The group state is passed down by value, so siblings do not affect each
 * other, and hits are appended to the caller's list.
 */
#include "engine/ui/graphic_raycaster.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(GraphicRaycaster);

void GraphicRaycaster::Raycast(Vec2 screen, std::vector<RaycastResult>& out) {
  Canvas* canvas = GetNode().GetComponent<Canvas>();
  if (!canvas || !IsActiveAndEnabled()) return;
  // Layout must be current first, as the hit tests below read the rectangles.
  canvas->EnsureLayout();
  Walk(GetNode(), CanvasGroup::Effective(GetNode()), screen, canvas->SortingOrder, out);
}

void GraphicRaycaster::Walk(Node& node, CanvasGroup::State state, Vec2 screen, int order,
                            std::vector<RaycastResult>& out) {
  auto consider = [&](Graphic& g) {
    if (g.Enabled() && g.RaycastTarget() && g.HitTest(screen)) out.push_back({&g, &node, order});
  };
  // The root's group state already came from Effective, so it is neither combined again nor
  // stopped by its own canvas.
  bool root = &node == &GetNode();
  if (auto* rt = node.GetComponent<RectTransform>()) {
    const RectTransform::Parts& parts = rt->GetParts();
    if (!root) {
      if (parts.canvas) return;  // a nested canvas has its own raycaster
      state = CanvasGroup::Combine(state, parts.group);
    }
    if (!state.blocksRaycasts) return;
    for (int i = 0; i < parts.graphicCount; ++i) consider(*parts.graphics[i]);
    // The mask is tested after the node's own graphics, so those can be hit even where the
    // children are cut off.
    if (parts.mask && parts.mask->Enabled() && !rt->ContainsScreenPoint(screen)) return;  // masked children
  } else {
    if (!root) {
      if (node.GetComponent<Canvas>()) return;
      state = CanvasGroup::Combine(state, node);
    }
    if (!state.blocksRaycasts) return;
    node.ForEachComponent([&](Component& c) {
      if (auto* g = dynamic_cast<Graphic*>(&c)) consider(*g);
    });
  }
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    Node* child = node.Child(i);
    if (child->ActiveSelf()) Walk(*child, state, screen, order, out);
  }
}

}  // namespace zarn
