/*
 * Scrolls a content rectangle inside the viewport on this node by changing its anchored position.
 * Overflow gives the range on each axis, which ScrollBy clamps to and the normalized position is
 * measured against; OnDrag feeds ScrollBy.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(RectMask);
ZARN_REGISTER_COMPONENT(ScrollRect);

Vec2 ScrollRect::Overflow() const {
  auto* view = GetNode().GetComponent<RectTransform>();
  RectTransform* content = Content.Get();
  if (!view || !content) return {};
  Vec2 v = view->Size(), c = content->Size();
  // Content smaller than the viewport gives 0, which makes ScrollBy hold an enabled axis at 0.
  return {std::max(0.0f, c.x - v.x), std::max(0.0f, c.y - v.y)};
}

void ScrollRect::ScrollBy(Vec2 delta) {
  RectTransform* content = Content.Get();
  if (!content) return;
  Vec2 over = Overflow();
  Vec2 p = content->AnchoredPosition();
  // Content hangs from the viewport's top-left: y grows to scroll down, x shrinks to scroll right.
  if (Vertical) p.y = std::clamp(p.y + delta.y, 0.0f, over.y);
  // With 300 units of overflow, x stays between -300 and 0.
  if (Horizontal) p.x = std::clamp(p.x + delta.x, -over.x, 0.0f);
  content->SetAnchoredPosition(p);
}

float ScrollRect::VerticalNormalizedPosition() const {
  Vec2 over = Overflow();
  RectTransform* content = Content.Get();
  // Content that fits reports 0, which also avoids dividing by zero.
  return content && over.y > 0 ? Clamp01(content->AnchoredPosition().y / over.y) : 0;
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
  RectTransform* content = Content.Get();
  if (!content) return;
  Vec2 p = content->AnchoredPosition();
  p.y = Clamp01(t) * Overflow().y;
  content->SetAnchoredPosition(p);
}

void ScrollRect::OnDrag(PointerEventData& e) {
  Canvas* canvas = Canvas::Of(GetNode());
  float s = canvas ? canvas->ScaleFactor() : 1;
  // Dividing by the scale factor gives canvas units: a delta of 30 at scale 2 scrolls 15.
  ScrollBy(e.delta / s);
}

void ScrollRect::VisitFields(FieldVisitor& v) {
  Visit(v, "Content", Content);
  Visit(v, "Vertical", Vertical);
  Visit(v, "Horizontal", Horizontal);
}

}  // namespace zarn
