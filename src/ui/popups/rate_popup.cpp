/*
 * Takes the player from stars to one of two endings: a star tap stores the count, Rate acts on it,
 * and either the store page opens or the comment page takes over and SubmitComment mails the text.
 * Hide is the common way out and runs the exit action once. Wire attaches the buttons, whichever
 * of Awake and Show comes first.
 */
#include "ui/popups/rate_popup.h"

#include <string_view>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_tweens.h"
#include "game/flow/game_controller.h"
#include "sdk/android/device_identity.h"
#include "sdk/build_settings.h"
#include "util/native_bridge.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(RatePopup);

namespace {
// Characters, not bytes: two emoji (8 bytes) or "ça" (3) are still too short. Every UTF-8 byte but a
// continuation byte starts a code point.
size_t CharacterCount(std::string_view utf8) {
  size_t n = 0;
  // Each comparison adds 0 or 1. The bytes of "ça" are C3 A7 61; A7 is a continuation byte, so the
  // count is 2.
  for (unsigned char b : utf8) n += (b & 0xC0) != 0x80;
  return n;
}
}  // namespace

void RatePopup::VisitFields(FieldVisitor& v) {
  Visit(v, "Bg", Bg);
  Visit(v, "StarsPanel", StarsPanel);
  Visit(v, "CommentPanel", CommentPanel);
  Visit(v, "CloseButton", CloseButton);
  Visit(v, "RateButton", RateButton);
  Visit(v, "StarButtons", StarButtons);
  Visit(v, "StarSelectedImages", StarSelectedImages);
  Visit(v, "CommentCloseButton", CommentCloseButton);
  Visit(v, "CommentSubmitButton", CommentSubmitButton);
  Visit(v, "CommentText", CommentText);
}

void RatePopup::Awake() { Wire(); }

void RatePopup::Wire() {
  // Awake and Show both call this; without the flag a button would get its listener twice and one
  // press would act twice.
  if (_wired) return;
  _wired = true;
  for (size_t i = 0; i < StarButtons.size(); ++i)
    if (Button* b = StarButtons[i].Get())
      b->OnClick.AddListener([this, i] { ButtonClicked(static_cast<int>(i)); });
  for (Ref<Button>* b : {&CloseButton, &CommentCloseButton})
    if (Button* button = b->Get()) button->OnClick.AddListener([this] { Hide(); });
  if (Button* b = RateButton.Get()) b->OnClick.AddListener([this] { Rate(); });
  if (Button* b = CommentSubmitButton.Get()) b->OnClick.AddListener([this] { SubmitComment(); });
}

void RatePopup::Show(bool voluntary) {
  Wire();
  _isVoluntary = voluntary;
  GetNode().SetActive(true);
  if (Image* bg = Bg.Get()) {
    bg->SetAlpha(0);
    UiTweens::Fade(bg, 0.64f, 0.3f).SetUpdate(true);
  }
}

void RatePopup::Hide() {
  if (_hidden) return;  // one exit per popup
  // Set before the exit action, so a Hide from inside it does nothing. Nothing clears the flag, so
  // each showing needs a new popup.
  _hidden = true;
  GetNode().SetActive(false);
  if (_onExitAction) _onExitAction();
}

void RatePopup::ButtonClicked(int index) {
  _selectedStarCount = index + 1;
  // Index 2 stores three stars and lights images 0 to 2; later ones go dark, so a lower choice
  // corrects a higher one.
  for (size_t k = 0; k < StarSelectedImages.size(); ++k)
    if (Image* img = StarSelectedImages[k].Get()) img->GetNode().SetActive(static_cast<int>(k) <= index);
}

void RatePopup::Rate() {
  // Without a chosen star the press does nothing and the popup stays.
  if (_selectedStarCount == 0) return;
  if (_selectedStarCount >= 4) {
    if (GameController::Instance()) GameController::Instance()->OnRatedOnce();
    UrlOpener::OpenURL(sdk::build::kStorePageUrl);
    Hide();
    return;
  }
  if (Node* n = StarsPanel.Get()) n->SetActive(false);
  if (Node* n = CommentPanel.Get()) n->SetActive(true);
}

std::string RatePopup::TicketSubject(int ticket, int stars) {
  // Ticket 123456 with 3 stars gives "T12345603".
  return "Zarn Ball (TicketId: T" + std::to_string(ticket) + "0" + std::to_string(stars) + ")";
}

void RatePopup::SubmitComment() {
  const std::string comment = CommentText ? CommentText->GetText() : "";
  // A comment that is too short leaves the page open, so the player can go on typing.
  if (CharacterCount(comment) < 3) {
    Log::Info("It was empty or null");
    return;
  }
  const char* nl = "\n";
  const int level = GameController::Instance() ? GameController::Instance()->CurrentLevel() : 0;
  std::string body = comment + nl + nl + nl;
  // A voluntary showing 95.7 s after startup on level 12 writes "1-95-12"; the cast drops the
  // fraction.
  body += std::to_string(_isVoluntary ? 1 : 0) + "-" +
          std::to_string(static_cast<long long>(Time::RealtimeSinceStartup())) + "-" + std::to_string(level) +
          nl;
  body += std::to_string(Prefs::GetInt("RetentionDDiff", -1)) + "-" + std::string(sdk::build::kAppVersion) +
          "-" + sdk::DeviceIdentity::DeviceModel() + nl;
  const int ticket = Random::Range(100000, 999999);
  if (GameController::Instance()) GameController::Instance()->OnRatedOnce();
  Mail::SendMail(sdk::build::kSupportEmail, TicketSubject(ticket, _selectedStarCount), body);
  Hide();
}

}  // namespace zarn
