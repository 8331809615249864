// SettingsButton: the gear in the corner that slides the settings panel open (vibration, music and
// sound switches, the privacy link, and where consent applies the way to withdraw it) and closed again. While
// it is open a transparent full-screen catcher behind it (SettingsMenuEmptyClicker) closes it on a tap
// anywhere else. IsOpen changes only when a movement completes; a toggle during one starts the opposite from
// where it stands.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_events.h"

namespace zarn {

class Button;
class Image;
class RectTransform;
class CanvasGroup;
class SettingsButton;
class WithdrawScreen;

class SettingsMenuEmptyClicker : public TapCatcher, public PointerClickHandler {
  ZARN_COMPONENT(SettingsMenuEmptyClicker)
 public:
  Ref<SettingsButton> Settings;
  void VisitFields(FieldVisitor& v) override;
  void OnPointerClick(PointerEventData& e) override;
};

class SettingsButton : public Component {
  ZARN_COMPONENT(SettingsButton)
 public:
  bool IsOpen = false;
  Ref<Button> Bg;
  Ref<RectTransform> Icon;
  Ref<RectTransform> IconsBg;
  Ref<SettingsMenuEmptyClicker> EmptyClicker;
  Ref<Button> ToggleVibrationsButton, ToggleMusicButton, ToggleSoundButton, PrivacyButton;
  Ref<Image> ToggleVibrationsButtonLine, ToggleMusicButtonLine, ToggleSoundButtonLine;
  Ref<Button> WithdrawDataButton;
  /// The game scene's withdrawal screen, lent to the consent controller when it has none of its own.
  Ref<WithdrawScreen> WithdrawScreenView;
  /// The panel's height grows by this when the withdraw button is in it.
  float WithdrawRowHeight = 170;
  Color OnColor{0x3D / 255.0f, 0x8B / 255.0f, 1, 1};  ///< a switch's face while on
  Color OffColor{0x8E / 255.0f, 0x99 / 255.0f, 0xB8 / 255.0f, 1};
  float BgOpenAnimX = 0;
  float IconOpenAnimX = 0;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void OnDestroy() override;
  void Toggle();
  void OnEmptyAreaClicked();
  /// The withdraw button: the menu closes and the consent controller's withdrawal screen opens.
  void OnWithdrawDataClicked();
  /// The privacy page was handed to the platform's URL opener.
  int PrivacyOpens() const { return _privacyOpens; }

 private:
  void ShowLine(const Ref<Image>& line, bool show) const;
  void KillTweens();
  RectTransform* _rect = nullptr;
  float _bgOrigX = 3.4e38f;
  float _iconOrigX = 0;
  int _privacyOpens = 0;
};

}  // namespace zarn
