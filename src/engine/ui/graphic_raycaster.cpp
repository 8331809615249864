#include "engine/ui/graphic_raycaster.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/graphic.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(GraphicRaycaster);

void GraphicRaycaster::Raycast(Vec2 screen, std::vector<RaycastResult>& out) {
  Canvas* canvas = GetNode().GetComponent<Canvas>();
  if (!canvas || !IsActiveAndEnabled()) return;
  canvas->EnsureLayout();
  Walk(GetNode(), CanvasGroup::Effective(GetNode()), screen, canvas->SortingOrder, out);
}

void GraphicRaycaster::Walk(Node& node, CanvasGroup::State state, Vec2 screen, int order,
                            std::vector<RaycastResult>& out) {
  if (&node != &GetNode()) state = CanvasGroup::Combine(state, node);
  if (!state.blocksRaycasts) return;
  node.ForEachComponent([&](Component& c) {
    auto* g = dynamic_cast<Graphic*>(&c);
    if (g && g->Enabled() && g->RaycastTarget() && g->HitTest(screen)) out.push_back({g, &node, order});
  });
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    Node* child = node.Child(i);
    if (child->ActiveSelf() && !child->GetComponent<Canvas>()) Walk(*child, state, screen, order, out);
  }
}

}  // namespace zarn
