/*
 * Looks up the rectangle a graphic shares with its hit test and image drawing, and mixes its
 * colour with its tint.
 */
#include "engine/ui/graphic.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/rect_transform.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(TapCatcher);

RectTransform* Graphic::Rect() const {
  // A failed lookup is not remembered, so a RectTransform added later is still found.
  if (!_rect) _rect = GetNode().GetComponent<RectTransform>();
  return _rect.Get();
}

bool Graphic::HitTest(Vec2 screen) const {
  RectTransform* rt = Rect();
  return rt && rt->ContainsScreenPoint(screen);
}

Color Graphic::DrawColor() const {
  return {_color.r * _tint.r, _color.g * _tint.g, _color.b * _tint.b, _color.a * _tint.a};
}

void Graphic::VisitFields(FieldVisitor& v) {
  Visit(v, "Color", _color);
  Visit(v, "RaycastTarget", _raycastTarget);
}

}  // namespace zarn
