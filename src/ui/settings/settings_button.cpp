/*
 * Runs the sliding settings menu: its switches, the privacy link and the way to the consent
 * withdrawal. Start wires the buttons, draws the switches from the stored settings and parks the
 * panel out of view. Toggle does both opening and closing, choosing by IsOpen, which changes only
 * when the slide has ended. A tap on the empty area comes in through SettingsMenuEmptyClicker and
 * can only close the menu.
 */
#include "ui/settings/settings_button.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "game/flow/game_controller.h"
#include "sdk/build_settings.h"
#include "services/consent_data_controller.h"
#include "ui/settings/settings_controller.h"
#include "ui/settings/withdraw_screen.h"
#include "util/native_bridge.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SettingsMenuEmptyClicker);
ZARN_REGISTER_COMPONENT(SettingsButton);

void SettingsMenuEmptyClicker::VisitFields(FieldVisitor& v) {
  // The base class's fields are visited first; without this call they would drop out of the visit.
  TapCatcher::VisitFields(v);
  Visit(v, "Settings", Settings);
}

void SettingsMenuEmptyClicker::OnPointerClick(PointerEventData&) {
  if (SettingsButton* s = Settings.Get()) s->OnEmptyAreaClicked();
}

void SettingsButton::VisitFields(FieldVisitor& v) {
  Visit(v, "Bg", Bg);
  Visit(v, "Icon", Icon);
  Visit(v, "IconsBg", IconsBg);
  Visit(v, "EmptyClicker", EmptyClicker);
  Visit(v, "ToggleVibrationsButton", ToggleVibrationsButton);
  Visit(v, "ToggleVibrationsButtonLine", ToggleVibrationsButtonLine);
  Visit(v, "ToggleMusicButton", ToggleMusicButton);
  Visit(v, "ToggleMusicButtonLine", ToggleMusicButtonLine);
  Visit(v, "ToggleSoundButton", ToggleSoundButton);
  Visit(v, "ToggleSoundButtonLine", ToggleSoundButtonLine);
  Visit(v, "PrivacyButton", PrivacyButton);
  Visit(v, "WithdrawDataButton", WithdrawDataButton);
  Visit(v, "WithdrawScreen", WithdrawScreenView);
  Visit(v, "WithdrawRowHeight", WithdrawRowHeight);
  Visit(v, "OnColor", OnColor);
  Visit(v, "OffColor", OffColor);
  Visit(v, "BgOpenAnimX", BgOpenAnimX);
  Visit(v, "IconOpenAnimX", IconOpenAnimX);
}

namespace {
// Null when there is no game controller or its settings object is of another type. Callers have to
// check, and vibration then shows as on.
SettingsController* Settings() {
  GameController* game = GameController::Instance();
  return game ? dynamic_cast<SettingsController*>(game->Settings.Get()) : nullptr;
}
}  // namespace

// Here show means the setting is off: the line appears and the parent's image takes OffColor. A
// missing line leaves the button's colour alone too.
void SettingsButton::ShowLine(const Ref<Image>& line, bool show) const {
  Image* i = line.Get();
  if (!i) return;
  i->GetNode().SetActive(show);
  // Off reads at a glance: the switch greys out under its strike-through.
  if (Node* button = i->GetNode().Parent())
    if (Image* face = button->GetComponent<Image>()) face->SetColor(show ? OffColor : OnColor);
}

void SettingsButton::Start() {
  _rect = GetNode().GetComponent<RectTransform>();
  if (Button* b = Bg.Get()) b->OnClick.AddListener([this] { Toggle(); });
  if (SettingsMenuEmptyClicker* c = EmptyClicker.Get()) c->GetNode().SetActive(false);
  SettingsController* settings = Settings();
  ShowLine(ToggleVibrationsButtonLine, settings && !settings->VibrationOn());
  ShowLine(ToggleMusicButtonLine, !SettingsController::MusicOn());
  ShowLine(ToggleSoundButtonLine, !SettingsController::SoundOn());
  if (Button* b = ToggleVibrationsButton.Get())
    b->OnClick.AddListener([this] {
      // The toggle returns the new state, hence the negation: switching vibration off returns
      // false, which shows the line.
      if (SettingsController* s = Settings()) ShowLine(ToggleVibrationsButtonLine, !s->ToggleVibration());
    });
  if (Button* b = ToggleMusicButton.Get())
    b->OnClick.AddListener([this] { ShowLine(ToggleMusicButtonLine, !SettingsController::ToggleMusic()); });
  if (Button* b = ToggleSoundButton.Get())
    b->OnClick.AddListener([this] { ShowLine(ToggleSoundButtonLine, !SettingsController::ToggleSound()); });
  if (Button* b = PrivacyButton.Get())
    b->OnClick.AddListener([this] {
      if (UrlOpener::OpenURL(sdk::build::kPrivacyPolicyUrl)) ++_privacyOpens;
    });
  // Read once at start, so a later change in whether consent applies does not add or remove the
  // row.
  const bool withdraw = ConsentDataController::IsConsentApplies();
  if (Button* b = WithdrawDataButton.Get()) {
    b->GetNode().SetActive(withdraw);
    b->OnClick.AddListener([this] { OnWithdrawDataClicked(); });
  }
  // Room for the extra row: a 300 high menu with a row height of 80 becomes 380. This precedes
  // parking the panel, whose height may follow its parent's.
  if (Node* menu = IconsBg ? IconsBg->GetNode().Parent() : nullptr; menu && withdraw)
    if (auto* rect = menu->GetComponent<RectTransform>())
      rect->SetSizeDelta({rect->SizeDelta().x, rect->SizeDelta().y + WithdrawRowHeight});
  // Closed: the panel sits above its mask, out of sight.
  if (RectTransform* panel = IconsBg.Get())
    panel->SetAnchoredPosition({panel->AnchoredPosition().x, panel->Size().y});
}

void SettingsButton::OnDestroy() { KillTweens(); }

void SettingsButton::KillTweens() {
  // Each tween is killed by the object it targets. The icon's moves are given its node as target
  // in Toggle, so the node is passed here, not the RectTransform.
  if (_rect) Tweens::Kill(_rect);
  if (RectTransform* panel = IconsBg.Get()) Tweens::Kill(panel);
  if (RectTransform* icon = Icon.Get()) Tweens::Kill(&icon->GetNode());
  if (SettingsMenuEmptyClicker* c = EmptyClicker.Get()) Tweens::Kill(c);
}

// Since IsOpen changes only at the end of a slide, a call in mid-slide restarts the same direction
// from the current position instead of reversing it.
void SettingsButton::Toggle() {
  if (!_rect) _rect = GetNode().GetComponent<RectTransform>();
  if (!_rect) return;
  KillTweens();
  // The resting places are read at the first toggle, once the layout has placed everything.
  if (_bgOrigX > 100000) {
    _bgOrigX = _rect->AnchoredPosition().x;
    if (RectTransform* icon = Icon.Get()) _iconOrigX = icon->GetNode().LocalPosition().x;
  }
  SettingsMenuEmptyClicker* clicker = EmptyClicker.Get();
  RectTransform* panel = IconsBg.Get();
  RectTransform* icon = Icon.Get();
  // The button can be destroyed before a slide ends, so the callbacks go through this reference
  // and not through the raw pointer.
  Ref<SettingsButton> self(this);
  if (IsOpen) {
    if (panel) UiTweens::AnchorPosY(panel, panel->Size().y, 0.2f).SetEase(Ease::OutSine);
    if (icon) Tweens::LocalMoveX(&icon->GetNode(), _iconOrigX, 0.2f).SetTarget(&icon->GetNode());
    if (clicker) UiTweens::Fade(clicker, 0, 0.2f);
    UiTweens::AnchorPosX(_rect, _bgOrigX, 0.3f).OnComplete([self] {
      SettingsButton* me = self.Get();
      if (!me) return;
      // The clicker stays active until the 0.3 second slide is over and goes on catching taps
      // meanwhile.
      if (SettingsMenuEmptyClicker* c = me->EmptyClicker.Get()) c->GetNode().SetActive(false);
      me->IsOpen = false;
    });
    return;
  }
  if (clicker) {
    clicker->GetNode().SetActive(true);
    UiTweens::Fade(clicker, 1, 0.2f);
  }
  if (panel) UiTweens::AnchorPosY(panel, 0, 0.2f).SetEase(Ease::OutSine);
  if (icon) Tweens::LocalMoveX(&icon->GetNode(), IconOpenAnimX, 0.2f).SetTarget(&icon->GetNode());
  // The panel and icon arrive after 0.2 seconds, but the menu counts as open only after 0.4; until
  // then a tap on the empty area does nothing.
  UiTweens::AnchorPosX(_rect, BgOpenAnimX, 0.4f).SetEase(Ease::OutBack).OnComplete([self] {
    if (SettingsButton* me = self.Get()) me->IsOpen = true;
  });
}

void SettingsButton::OnEmptyAreaClicked() {
  if (IsOpen) Toggle();
}

void SettingsButton::OnWithdrawDataClicked() {
  GameController* game = GameController::Instance();
  ConsentDataController* consent = game ? game->ConsentDataControllerRef.Get() : nullptr;
  if (!consent) {
    Log::Error("SettingsButton", "no consent controller: nothing to withdraw from");
    return;
  }
  // The first click lends this menu's view to the consent controller and initialises it. Later
  // clicks find it set and skip this, as does a controller that already has a screen of its own.
  if (!consent->WithdrawScreen && WithdrawScreenView) {
    consent->WithdrawScreen = Ref<ConsentView>(WithdrawScreenView.Get());
    WithdrawScreenView->Init(*consent);
  }
  // The menu starts closing before the withdrawal screen is shown, so it is not left open behind
  // it.
  if (IsOpen) Toggle();
  if (ConsentView* screen = consent->WithdrawScreen.Get()) screen->Show();
}

}  // namespace zarn
