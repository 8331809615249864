/*
 * Drives the menus, popups, ads and overlays of the game scene with synthetic touches and checks
 * what is shown, what is stored and whether the game reacted. Tests boot the scene, press widgets,
 * let the manual clock run, and then read widget state, Prefs, the list of opened links and the
 * game state. Animations advance only while frames run, so a check right after a click and one
 * after a wait see different moments. Static state that a test changes, such as the platform flag,
 * the device model or the sound hook, outlives the engine and is put back at the test's end.
 */
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/safe_area.h"
#include "game/boot/consent_screen.h"
#include "play/feedback/audio_manager.h"
#include "play/feedback/taptic.h"
#include "sdk/android/device_identity.h"
#include "services/consent_data_controller.h"
#include "ui/ads/test_ad_view.h"
#include "ui/popups/rate_popup.h"
#include "ui/settings/settings_button.h"
#include "ui/settings/settings_controller.h"
#include "ui/settings/withdraw_screen.h"
#include "ui/ui_scene.h"

namespace zarn {
namespace {

using test::UiScene;

// Looked up afresh on each call, because Boot replaces the engine and the scene with it. A
// reference kept from before a Boot would dangle.
SettingsButton& Menu() { return *UiController::Instance()->SettingsButtonRef; }

TEST_F(UiScene, SettingsMenuOpensClosesAndItsSwitchesStoreTheirSettings) {
  Boot(0);
  SettingsButton& menu = Menu();
  ASSERT_FALSE(menu.IsOpen);
  EXPECT_FALSE(Shown(menu.EmptyClicker));
  Canvas::Of(menu.GetNode())->Layout();
  // Read after the layout pass, so it is the icon's settled position; the end of the test compares
  // the closed menu with it.
  const Vec3 iconAt = menu.Icon->GetNode().Position();
  Click(menu.Bg);
  EXPECT_FALSE(menu.IsOpen) << "open once the movement completes";
  // 0.45 s is 27 frames at 60 per second, enough for the opening movement to finish.
  Seconds(0.45);
  EXPECT_TRUE(menu.IsOpen);
  EXPECT_TRUE(Shown(menu.EmptyClicker));
  EXPECT_EQ(Game().GameState(), State::WaitingToStart) << "menu taps do not start the level";

  // Pointers to members let one loop body serve all three switches: each row names the fields, and
  // menu.*c.button picks them from the live menu.
  struct Case {
    const char* name;
    Ref<Button> SettingsButton::*button;
    Ref<Image> SettingsButton::*line;
    const char* key;
  };
  for (Case c : {Case{"vibration", &SettingsButton::ToggleVibrationsButton,
                      &SettingsButton::ToggleVibrationsButtonLine, SettingsController::VibrationKey},
                 Case{"music", &SettingsButton::ToggleMusicButton, &SettingsButton::ToggleMusicButtonLine,
                      SettingsController::MusicKey},
                 Case{"sound", &SettingsButton::ToggleSoundButton, &SettingsButton::ToggleSoundButtonLine,
                      SettingsController::SoundKey}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Shown(menu.*c.line)) << "on by default off Android";
    Click(menu.*c.button);
    // The fallback of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(Prefs::GetInt(c.key, -1), 0);
    EXPECT_TRUE(Shown(menu.*c.line)) << "struck through while off";
    const Image* face = (menu.*c.button)->GetNode().GetComponent<Image>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetColor(), menu.OffColor) << "and greyed out";
    Click(menu.*c.button);
    EXPECT_EQ(Prefs::GetInt(c.key, -1), 1);
    EXPECT_FALSE(Shown(menu.*c.line));
    EXPECT_EQ(face->GetColor(), menu.OnColor);
  }
  // Two clicks on each switch leave everything on again, and the live settings object has to agree
  // with the stored values.
  EXPECT_TRUE(Game().Settings->VibrationOn());

  Click(menu.PrivacyButton);
  // The whole list is compared, so a link opened by one of the earlier clicks, or the same link
  // opened twice, would fail as well.
  EXPECT_EQ(opened, (std::vector<std::string>{std::string(sdk::build::kPrivacyPolicyUrl)}));

  // A tap outside the open menu closes it and does not start the level either.
  Tap({270, 500});
  Seconds(0.35);
  EXPECT_FALSE(menu.IsOpen);
  EXPECT_FALSE(Shown(menu.EmptyClicker));
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  EXPECT_NEAR(menu.Icon->GetNode().Position().x, iconAt.x, 0.5f) << "the gear comes back where it was";
  // The same point was tapped a moment ago without starting the level, so this second tap shows
  // that only the open menu held the first one back.
  Tap({270, 500});
  EXPECT_EQ(Game().GameState(), State::Playing) << "with the menu closed a tap starts";
}

TEST_F(UiScene, WithdrawEntryShowsWhereConsentAppliesAndHandsTheAnswerToTheConsentController) {
  struct Case {
    sdk::ConsentDialogState state;
    bool entry;
    const char* name;
  };
  // The row where consent applies comes last on purpose: the rest of the test goes on in the scene
  // that this pass leaves behind, and it needs the withdraw entry.
  for (Case c : {Case{sdk::ConsentDialogState::DoesNotApply, false, "does not apply"},
                 Case{sdk::ConsentDialogState::Unknown, false, "not determined"},
                 Case{sdk::ConsentDialogState::Applies, true, "applies"}}) {
    SCOPED_TRACE(c.name);
    // Set before Boot, so the state is already in place when the scene loads and decides whether
    // to show the entry.
    consentDialogState = c.state;
    Boot(0);
    EXPECT_EQ(Menu().WithdrawDataButton->GetNode().ActiveSelf(), c.entry);
  }

  // The consent controller lives in the boot scene; here it gets a consent question of its own.
  ConsentDataController& consent = *engine->CreateNode("Consent")->AddComponent<ConsentDataController>();
  Node* question = engine->CreateNode("ConsentScreen", &consent.GetNode());
  consent.ConsentScreen = question->AddComponent<ConsentScreen>();
  // The question starts hidden, so the check in each step below can tell if an answer brings it
  // back.
  question->SetActive(false);
  consent.Init();
  Game().ConsentDataControllerRef = &consent;
  // Stored after Init, this makes consent given the starting point that the first step expects.
  Prefs::SetInt(ConsentDataController::DataConsentGivenKey, ConsentDataController::ConsentGiven);

  // "My data" offers the other answer: withdraw while given, allow while refused; keep playing
  // changes nothing. None of them puts the question back or holds the game.
  SettingsButton& menu = Menu();
  WithdrawScreen& screen = *menu.WithdrawScreenView;
  struct Step {
    const char* name;
    bool givenBefore;
    bool keep;  // "Keep playing" instead of the other answer
  };
  // The steps depend on their order, as each starts from the answer the one before stored: given
  // stays given after keep playing, withdraw turns it to refused, and allow turns it back to
  // given.
  for (Step step :
       {Step{"keep playing", true, true}, Step{"withdraw", true, false}, Step{"allow", false, false}}) {
    SCOPED_TRACE(step.name);
    Click(menu.Bg);
    Seconds(0.45);
    ASSERT_TRUE(menu.IsOpen);
    Click(menu.WithdrawDataButton);
    EXPECT_TRUE(screen.IsShown());
    Seconds(0.35);
    EXPECT_FALSE(menu.IsOpen) << "the menu makes way for the screen";
    // Opening the screen from the menu must also hand it to the controller, which receives the
    // answer.
    EXPECT_EQ(consent.WithdrawScreen.Get(), &screen);
    // Exactly one of the two answer buttons shows, the one that would change the stored answer.
    EXPECT_EQ(Shown(screen.Withdraw), step.givenBefore);
    EXPECT_EQ(Shown(screen.GiveConsent), !step.givenBefore);
    Click(step.keep ? screen.KeepPlaying : step.givenBefore ? screen.Withdraw : screen.GiveConsent);
    EXPECT_FALSE(screen.IsShown());
    // Only the other answer flips the state: for withdraw, given before and not keep, this yields
    // false, so the refused value is expected in Prefs.
    const bool givenAfter = step.keep ? step.givenBefore : !step.givenBefore;
    EXPECT_EQ(Prefs::GetInt(ConsentDataController::DataConsentGivenKey),
              givenAfter ? ConsentDataController::ConsentGiven : ConsentDataController::ConsentRefused);
    EXPECT_FALSE(consent.IsConsentWaiting);
    EXPECT_FALSE(consent.ConsentScreen->GetNode().ActiveSelf()) << "the question does not come back";
    EXPECT_EQ(Game().GameState(), State::WaitingToStart) << "no tap reached the game";
  }
  // An ordinary tap still starts the level, so the closed screen no longer swallows touches.
  Tap();
  EXPECT_EQ(Game().GameState(), State::Playing);
}

TEST_F(UiScene, AButtonDipsAndClicksWhenPressed) {
  Boot(0);
  std::vector<SFX> effects;
  // The hook is static and captures a local vector by reference, so it has to be cleared before
  // the test returns. The checks in this test are non-fatal, which means the reset on its last
  // line is reached even after a failure.
  AudioManager::OnEffectRequested() = [&](SFX e) { effects.push_back(e); };
  Button& gear = *Menu().Bg;
  Canvas::Of(gear.GetNode())->Layout();
  const UiRect r = gear.GetNode().GetComponent<RectTransform>()->ScreenRect();
  // The button's centre in screen coordinates, valid because the canvas was laid out just before.
  const Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
  input->FingerDown(0, at);
  // Four frames, about 0.07 s, catch the button in the middle of its dip while the finger is still
  // down.
  Frames(4);
  EXPECT_LT(gear.GetNode().LocalScale().x, 0.97f) << "the press dips the button";
  EXPECT_TRUE(effects.empty()) << "the click sounds on release, with the click itself";
  // The finger has not been lifted yet, so the spring back belongs to the press itself and does
  // not wait for the release.
  Seconds(0.3);
  EXPECT_FLOAT_EQ(gear.GetNode().LocalScale().x, 1.0f) << "and it springs back exactly";
  input->FingerUp(0, at);
  Frames(1);
  // Only the click sound is counted, so other effects requested by the same press do not disturb
  // the check.
  EXPECT_EQ(std::count(effects.begin(), effects.end(), SFX::ButtonClick), 1);
  // Quick taps in a row never leave it shrunk.
  for (int i = 0; i < 5; ++i) Tap(at);
  // A tap lasts two frames, so five of them take about 0.17 s and new presses land before the
  // previous dip is over. A dip that started from the current scale instead of the full one would
  // leave the button smaller each time.
  Seconds(0.3);
  EXPECT_FLOAT_EQ(gear.GetNode().LocalScale().x, 1.0f);

  // The reward popup sound belongs to the skin offers only.
  for (auto [state, popup] :
       {std::pair{WinScreenState::Normal, false}, std::pair{WinScreenState::SkinUnlocked, true},
        std::pair{WinScreenState::RewardedSkin, true}, std::pair{WinScreenState::Bonus, false}}) {
    // Emptied for each state, so the count below belongs to one Render call only.
    effects.clear();
    Ui().WonScreenRef->Render(state);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), SFX::RewardPopup), popup ? 1 : 0)
        << WinScreenStateName(state);
  }
  AudioManager::OnEffectRequested() = nullptr;
}

TEST_F(UiScene, VibrationDefaultsFollowThePlatform) {
  for (bool android : {true, false}) {
    SettingsController::IsAndroid = android;
    // A stored value would override the default, and Prefs survive a Boot, so the key is removed
    // before each pass.
    Prefs::DeleteKey(SettingsController::VibrationKey);
    Boot(0);
    EXPECT_EQ(Game().Settings->VibrationOn(), !android);
    EXPECT_EQ(Shown(Menu().ToggleVibrationsButtonLine), android);
  }
  // The flag is static and would otherwise carry over into later tests of this program.
  SettingsController::IsAndroid = false;
}

TEST_F(UiScene, RateButtonOpensThePopupAndItsPathsEndAsTheyShould) {
  // The ways through the popup. A short comment is the one path that leaves it open; high stars
  // and an accepted comment both count as rated, while closing does not.
  enum class Path { Close, HighStars, LowStarsComment, ShortComment };
  struct Case {
    Path path;
    const char* name;
    const char* comment = "";
  };
  // Comments are measured in characters: two emoji or "ça" are 8 and 3 bytes but too short.
  sdk::DeviceIdentity::SetDeviceModel("Pixel 9 (test)");
  // The rows pin the comment limit between two and three characters: "ok" and "ça" are refused,
  // while "İyi" passes with three letters in four bytes. A byte count would wrongly accept "ça",
  // which takes three bytes, and the emoji pair.
  for (Case c : {Case{Path::Close, "close"}, Case{Path::HighStars, "3 then 5 stars"},
                 Case{Path::LowStarsComment, "2 stars and a comment", "too hard"},
                 Case{Path::LowStarsComment, "a comment of three letters", "İyi"},
                 Case{Path::ShortComment, "too short", "ok"}, Case{Path::ShortComment, "two emoji", "😀😀"},
                 Case{Path::ShortComment, "two letters, three bytes", "ça"}}) {
    SCOPED_TRACE(c.name);
    // The flag from a rated case survives the next Boot and would hide the rate button that this
    // case has to click.
    Prefs::DeleteKey(GameController::RatedOnceKey);
    Boot(0);
    Click(ButtonAt("SafeArea/StartScreen/RateButton"));
    RatePopup* popup = UiController::Instance()->GetNode().GetComponentInChildren<RatePopup>();
    ASSERT_NE(popup, nullptr) << "opened from the resource";
    EXPECT_TRUE(popup->Voluntary());
    EXPECT_FALSE(TheLevel().BlackHoleRef->GetTouch()->Enabled()) << "the hole waits for the popup";
    Seconds(0.4);
    Click(popup->RateButton);
    EXPECT_TRUE(Shown(popup->StarsPanel.Get())) << "no star: nothing happens";
    std::vector<std::string> sent;
    switch (c.path) {
      case Path::Close:
        Click(popup->CloseButton);
        break;
      case Path::HighStars:
        // Indexes start at 0, so this picks three stars and the next click five. The later choice
        // has to win and light all of the stars.
        Click(popup->StarButtons[2]);
        Click(popup->StarButtons[4]);
        for (auto& star : popup->StarSelectedImages) EXPECT_TRUE(Shown(star));
        Click(popup->RateButton);
        break;
      case Path::LowStarsComment:
      case Path::ShortComment:
        // Index 1 is the second star, so the third image, index 2, must stay unlit.
        Click(popup->StarButtons[1]);
        EXPECT_FALSE(Shown(popup->StarSelectedImages[2]));
        Click(popup->RateButton);
        ASSERT_TRUE(Shown(popup->CommentPanel.Get()));
        popup->CommentText->SetText(c.comment);
        Click(popup->CommentSubmitButton);
        break;
    }
    const bool stillOpen = c.path == Path::ShortComment;
    // Gives a closed popup time to leave the scene before it is searched for.
    Frames(2);
    RatePopup* left = UiController::Instance()->GetNode().GetComponentInChildren<RatePopup>(true);
    EXPECT_EQ(left != nullptr, stillOpen) << "a closed popup is removed";
    EXPECT_EQ(TheLevel().BlackHoleRef->GetTouch()->Enabled(), !stillOpen);
    const bool rated = c.path == Path::HighStars || c.path == Path::LowStarsComment;
    // -1 means the key was never written: closing the popup or failing with a short comment must
    // not store even a 0.
    EXPECT_EQ(Prefs::GetInt(GameController::RatedOnceKey, -1), rated ? 1 : -1);
    EXPECT_EQ(Shown(Ui().RateButton.Get()), !rated) << "the rate button goes once rated";
    if (c.path == Path::HighStars) {
      EXPECT_EQ(opened, (std::vector<std::string>{std::string(sdk::build::kStorePageUrl)}));
    } else if (c.path == Path::LowStarsComment) {
      ASSERT_EQ(opened.size(), 1u);
      // rfind with position 0 can match only at the very start, so this is a prefix test.
      EXPECT_EQ(opened[0].rfind("mailto:", 0), 0u) << opened[0];
      EXPECT_NE(opened[0].find("TicketId"), std::string::npos) << opened[0];
      // The model is percent-encoded for use in a link: a space becomes %20 and the parentheses
      // become %28 and %29.
      EXPECT_NE(opened[0].find("-Pixel%209%20%28test%29"), std::string::npos)
          << "the device model ends the mail";
    } else {
      EXPECT_TRUE(opened.empty());
    }
    // The list belongs to the fixture and is not emptied by Boot, so a link from this case would
    // be counted in the next one.
    opened.clear();
  }
  sdk::DeviceIdentity::SetDeviceModel("unknown");
  // The number comes first and the stars follow as two digits, so 123456 with 2 stars reads
  // 12345602.
  EXPECT_EQ(RatePopup::TicketSubject(123456, 2), "Zarn Ball (TicketId: T12345602)");
}

TEST_F(UiScene, AWinAtTheRateLevelsOpensThePopupFromTheResource) {
  Boot(2);
  // Nothing here presses the rate button; the win alone has to bring the popup up.
  WinLevel();
  EXPECT_NE(UiController::Instance()->GetNode().GetComponentInChildren<RatePopup>(), nullptr);
}

TEST_F(UiScene, TestAdNetworkDrawsItsAdsAndTheBanner) {
  Boot(1);
  StartAds();
  TestAdView& view = *Ui().GetNode().GetComponentInChildren<TestAdView>();
  ASSERT_TRUE(RunUntil([] { return sdk::TestAdNetwork::Banner().loaded; }, 4));
  // One more frame lets the view pick up the banner that has just loaded.
  Frames(1);
  EXPECT_TRUE(Shown(view.Banner.Get())) << "the banner strip";
  EXPECT_FALSE(Shown(view.FullScreen.Get()));
  // On a phone with a home bar the strip stands on the safe area's bottom edge, not under the bar.
  Screen::SetSafeArea(ScaleNormalizedRect(kSimulatedNotch, 540, 960));
  Frames(1);
  Canvas::Of(*view.Banner)->Layout();
  // The safe area is given in fractions of the screen, so its lower edge times the height of 960
  // is the expected pixel row: a fraction of 0.05 would put the strip at 48.
  EXPECT_NEAR(view.Banner->GetComponent<RectTransform>()->ScreenRect().y, kSimulatedNotch.y * 960, 1);

  sdk::TestAdNetwork::Script().interactive = true;  // the player closes it
  ASSERT_TRUE(
      RunUntil([] { return sdk::TestAdNetwork::IsInterstitialReady(VideoAdsMax::InterstitialAdUnit); }, 3));
  sdk::TestAdNetwork::ShowInterstitial(VideoAdsMax::InterstitialAdUnit);
  Frames(2);
  EXPECT_TRUE(Shown(view.FullScreen.Get()));
  EXPECT_FALSE(Shown(view.Banner.Get()));
  EXPECT_EQ(view.Countdown->GetText(), "Close in 1");
  EXPECT_FALSE(Shown(view.CloseButton)) << "not before its countdown";
  Tap();
  EXPECT_EQ(Game().GameState(), State::WaitingToStart) << "the ad takes every touch";
  // A little longer than the one second left on the countdown, after which the close button can be
  // pressed.
  Seconds(1.1);
  Click(view.CloseButton);
  Frames(2);
  EXPECT_EQ(sdk::TestAdNetwork::Showing(), nullptr);
  EXPECT_FALSE(Shown(view.FullScreen.Get()));

  // A rewarded video can be closed at once, and then pays nothing; watched out, it waits for the close.
  int rewards = 0;
  // One counter runs through both passes, so a total of 1 after the second shows that the early
  // close paid nothing and the watched video paid once.
  sdk::TestAdNetwork::On().RewardedRewardReceived.Add([&](const auto&, const auto&) { ++rewards; });
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "closed early" : "watched out");
    ASSERT_TRUE(
        RunUntil([] { return sdk::TestAdNetwork::IsRewardedAdReady(VideoAdsMax::RewardedAdUnit); }, 3));
    sdk::TestAdNetwork::ShowRewardedAd(VideoAdsMax::RewardedAdUnit);
    Frames(2);
    EXPECT_TRUE(Shown(view.CloseButton)) << "a rewarded video can be left at any time";
    if (!early) {
      // Runs past the end of the video, so the reward is granted while the ad is still on screen.
      Seconds(3.5);
      EXPECT_EQ(view.Countdown->GetText(), "Reward granted!");
      EXPECT_NE(sdk::TestAdNetwork::Showing(), nullptr) << "up until the player closes it";
    }
    Click(view.CloseButton);
    // The wait after closing gives a late reward time to arrive, so an early close that still paid
    // would show up in the count.
    Seconds(4);
    EXPECT_EQ(sdk::TestAdNetwork::Showing(), nullptr);
    EXPECT_EQ(rewards, early ? 0 : 1);
  }
}

TEST_F(UiScene, LoadingOverlayHidesItselfAfterTenSecondsAndGivesTouchBack) {
  Boot(0);
  auto touch = [&] { return TheLevel().BlackHoleRef->GetTouch()->Enabled(); };
  Ui().SetLoadingVisible(false);
  EXPECT_TRUE(touch()) << "hiding with nothing shown still switches touch on";
  Ui().SetLoadingVisible(true);
  EXPECT_TRUE(Shown(Ui().LoadingView));
  EXPECT_FALSE(touch());
  Seconds(6);
  // Without the restart the overlay would hide at 10 s. It is still up at 12 s, and it goes by
  // 16.5 s, just after the new limit of 6 + 10 = 16.
  Ui().SetLoadingVisible(true);  // restarts the ten seconds
  Seconds(6);
  EXPECT_TRUE(Shown(Ui().LoadingView));
  Seconds(4.5);
  EXPECT_FALSE(Shown(Ui().LoadingView));
  EXPECT_TRUE(touch());
}

TEST_F(UiScene, InfoTextFloatsUpFadesAndANewOneStartsOver) {
  Boot(0);
  Text& info = *Ui().InfoText;
  RectTransform& rt = *info.Rect();
  Ui().ShowInfoText("first");
  // Taken before any frame runs, so it is the resting place from which each message has to start.
  const Vec2 origin = rt.AnchoredPosition();
  Seconds(1);
  EXPECT_GT(rt.AnchoredPosition().y, origin.y + 5);
  Ui().ShowInfoText("second");
  EXPECT_EQ(info.GetText(), "second");
  // The second message interrupts the first in mid-flight. Starting from the current place instead
  // of the origin would make messages climb further with each call.
  EXPECT_FLOAT_EQ(rt.AnchoredPosition().y, origin.y);
  EXPECT_FLOAT_EQ(info.Alpha(), 1);
  // Counted from the second message, whose own two seconds or so must pass before the text is
  // switched off.
  Seconds(2.1);
  EXPECT_FALSE(info.GetNode().ActiveSelf());
}

}  // namespace
}  // namespace zarn
