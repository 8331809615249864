/*
 * Turns pointer events into clicks for Button and Toggle. Both check IsInteractable, run the
 * engine-wide hook from OnAnyPress, and then notify their own listeners. The press animation is a
 * tween targeted at the button, and that target is how later presses and OnDestroy find it again.
 */
#include "engine/ui/button.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/tween/tweens.h"
#include "engine/ui/graphic.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Button);
ZARN_REGISTER_COMPONENT(Toggle);

namespace {
struct AnyPress {
  std::function<void()> hook;
};
}  // namespace

std::function<void()>& Button::OnAnyPress() { return Engine::Get().State<AnyPress>().hook; }

void Button::Press() {
  if (!IsInteractable()) return;
  if (const auto& hook = OnAnyPress()) hook();
  OnClick.Invoke();
  // Runs by index and reads the size again each pass, so a binding that changes the list leaves no
  // stale iterator. Bindings whose target is gone are skipped.
  for (size_t i = 0; i < OnClickCalls.size(); ++i)
    if (Component* target = OnClickCalls[i].Target.Get()) UiMethods::Call(*target, OnClickCalls[i].Method);
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!_pressed || PressPunch <= 0) return;
  // A punch still running is finished first, so quick taps never ratchet the scale away.
  Tweens::Kill(this, true);
  // With PressPunch 0.1, x and y swing by -0.1 and return; elasticity 0 keeps the back swing from
  // passing the start.
  Tweens::PunchScale(&GetNode(), Vec3{-PressPunch, -PressPunch, 0}, PressPunchSeconds, 1, 0)
      .SetUpdate(true)
      .SetTarget(this);
}

void Button::OnDestroy() { Tweens::Kill(this); }

void Button::VisitFields(FieldVisitor& v) {
  Selectable::VisitFields(v);
  Visit(v, "PressPunch", PressPunch);
  Visit(v, "OnClick", OnClickCalls);
}

void Toggle::Awake() {
  Selectable::Awake();
  RefreshGraphic();
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  _isOn = on;
  RefreshGraphic();
}

void Toggle::SetIsOn(bool on) {
  // Setting the current value again notifies nobody.
  if (on == _isOn) return;
  SetIsOnWithoutNotify(on);
  OnValueChanged.Invoke(_isOn);
}

void Toggle::RefreshGraphic() {
  if (auto* g = Checkmark.Get()) g->SetEnabled(_isOn);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  if (const auto& hook = Button::OnAnyPress()) hook();
  SetIsOn(!_isOn);
}

void Toggle::VisitFields(FieldVisitor& v) {
  Selectable::VisitFields(v);
  Visit(v, "Checkmark", Checkmark);
  Visit(v, "IsOn", _isOn);
}

}  // namespace zarn
