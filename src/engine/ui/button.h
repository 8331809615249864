// Button: a selectable that runs its click listeners (code adds and removes them; scene data binds
// UiCalls) when a press is released over it while it is interactable. A press dips its scale in a
// short real-time punch, so the finger feels the button take it even in slow motion.
// Toggle: a button that flips IsOn, shows its Graphic (the check mark) while on and reports changes.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/selectable.h"

namespace zarn {

class Button : public Selectable, public PointerClickHandler {
  ZARN_COMPONENT(Button)
 public:
  UiEvent<> OnClick;
  std::vector<UiCall> OnClickCalls;  ///< scene-data bindings, called after the listeners
  /// How far a press dips the scale (0.1: to 90%); 0 for full-screen tap areas, which must not move.
  float PressPunch = 0.1f;
  static constexpr float PressPunchSeconds = 0.18f;
  /// Called on every press of any button or toggle of the current engine (the click sound); empty
  /// by default.
  static std::function<void()>& OnAnyPress();

  /// What a tap does: the listeners, then the bindings (nothing when not interactable).
  void Press();
  void OnPointerClick(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;
};

class Toggle : public Selectable, public PointerClickHandler {
  ZARN_COMPONENT(Toggle)
 public:
  Ref<Graphic> Checkmark;  ///< enabled while on
  UiEvent<bool> OnValueChanged;

  bool IsOn() const { return _isOn; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Awake() override;
  void OnPointerClick(PointerEventData& e) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void RefreshGraphic();
  bool _isOn = false;
};

}  // namespace zarn
