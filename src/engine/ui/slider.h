// Slider: a value in [MinValue, MaxValue] set by pressing or dragging along its rectangle. The
// fill rectangle's anchors span from the start to the value; the handle's anchors sit at the value.
#pragma once

#include "engine/ui/selectable.h"

namespace zarn {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public DragHandler {
  ZARN_COMPONENT(Slider)
 public:
  float MinValue = 0, MaxValue = 1;
  bool WholeNumbers = false;
  SliderDirection Direction = SliderDirection::LeftToRight;
  Ref<RectTransform> FillRect;
  Ref<RectTransform> HandleRect;
  UiEvent<float> OnValueChanged;

  float Value() const { return _value; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// 0..1 along the direction.
  float NormalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(Lerp(MinValue, MaxValue, Clamp01(t))); }

  void Awake() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  float Clamped(float v) const;
  void FollowPointer(Vec2 screen);
  void UpdateVisuals();
  float _value = 0;
};

}  // namespace zarn
