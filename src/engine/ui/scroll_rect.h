// RectMask: children draw only inside this node's rectangle and take raycasts only there (quads that
// stay axis-aligned on screen are cut exactly; rotated ones are kept or dropped whole).
// ScrollRect: a viewport (its node) whose Content child is dragged along the enabled axes and kept
// from leaving the viewport: content anchored at the viewport's top-left scrolls down to its end.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_events.h"

namespace zarn {

class RectTransform;

class RectMask : public Component {
  ZARN_COMPONENT(RectMask)
};

class ScrollRect : public Component, public DragHandler {
  ZARN_COMPONENT(ScrollRect)
 public:
  Ref<RectTransform> Content;
  bool Vertical = true;
  bool Horizontal = false;

  /// 0 = top (start), 1 = bottom (end) of the content.
  float VerticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float t);
  /// Moves the content by `delta` canvas units, clamped.
  void ScrollBy(Vec2 delta);

  void OnDrag(PointerEventData& e) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  Vec2 Overflow() const;  // how far the content reaches past the viewport, per axis (>= 0)
};

}  // namespace zarn
