/*
 * Turns presses and drags into a clamped value and shows it through rectangle anchors.
 * FollowPointer converts a screen point to a fraction of the track and passes it through
 * SetNormalizedValue to SetValue, which stores, updates the anchors, then notifies if the value
 * changed. VisitFields writes the loaded value straight to _value, so Awake must run before the
 * value and visuals agree with the limits.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/rect_transform.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Slider);

float Slider::Clamped(float v) const {
  float lo = std::min(MinValue, MaxValue), hi = std::max(MinValue, MaxValue);
  v = std::clamp(v, lo, hi);
  return WholeNumbers ? std::round(v) : v;
}

float Slider::NormalizedValue() const {
  // Equal limits would divide by zero, so they read as 0. Reversed limits work: MinValue 10,
  // MaxValue 0 and a value of 2 give -8 / -10 = 0.8.
  return MaxValue == MinValue ? 0 : Clamp01((_value - MinValue) / (MaxValue - MinValue));
}

void Slider::SetValueWithoutNotify(float v) {
  _value = Clamped(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  float old = _value;
  SetValueWithoutNotify(v);
  // Compares the clamped value, so pushing past an end the slider already sits at raises no event.
  if (_value != old) OnValueChanged.Invoke(_value);
}

void Slider::Awake() {
  Selectable::Awake();
  SetValueWithoutNotify(_value);
}

void Slider::UpdateVisuals() {
  float t = NormalizedValue();
  bool vertical = Direction == SliderDirection::BottomToTop || Direction == SliderDirection::TopToBottom;
  bool reversed = Direction == SliderDirection::RightToLeft || Direction == SliderDirection::TopToBottom;
  int axis = vertical ? 1 : 0;
  // Writes only the axis of travel and keeps the other axis's anchors. At t = 0.25 a reversed fill
  // spans 0.75 to 1.
  auto set = [&](Vec2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
  if (auto* fill = FillRect.Get()) {
    Vec2 mn = fill->AnchorMin(), mx = fill->AnchorMax();
    set(mn, reversed ? 1 - t : 0);
    set(mx, reversed ? 1 : t);
    fill->SetAnchors(mn, mx);
  }
  if (auto* handle = HandleRect.Get()) {
    Vec2 mn = handle->AnchorMin(), mx = handle->AnchorMax();
    float p = reversed ? 1 - t : t;
    set(mn, p);
    set(mx, p);
    handle->SetAnchors(mn, mx);
  }
}

void Slider::FollowPointer(Vec2 screen) {
  // The track is the handle's (or fill's) parent rectangle, else the slider's own.
  RectTransform* track = nullptr;
  if (auto* h = HandleRect.Get()) track = h->ParentRect();
  if (!track)
    if (auto* f = FillRect.Get()) track = f->ParentRect();
  if (!track) track = GetNode().GetComponent<RectTransform>();
  if (!track) return;
  UiRect r = track->Rect();
  Vec2 local = track->ScreenToLocal(screen);
  bool vertical = Direction == SliderDirection::BottomToTop || Direction == SliderDirection::TopToBottom;
  bool reversed = Direction == SliderDirection::RightToLeft || Direction == SliderDirection::TopToBottom;
  float len = vertical ? r.height : r.width;
  if (len <= 0) return;
  // With r.x = -50, a width of 200 and local.x = 0, t is 0.25. SetNormalizedValue clamps points
  // beyond the track.
  float t = vertical ? (local.y - r.y) / len : (local.x - r.x) / len;
  SetNormalizedValue(reversed ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) FollowPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  // Checked on each event, so a slider disabled in mid-drag stops following.
  if (IsInteractable()) FollowPointer(e.position);
}

void Slider::VisitFields(FieldVisitor& v) {
  Selectable::VisitFields(v);
  Visit(v, "MinValue", MinValue);
  Visit(v, "MaxValue", MaxValue);
  Visit(v, "WholeNumbers", WholeNumbers);
  Visit(v, "Direction", Direction);
  Visit(v, "FillRect", FillRect);
  Visit(v, "HandleRect", HandleRect);
  Visit(v, "Value", _value);
}

}  // namespace zarn
