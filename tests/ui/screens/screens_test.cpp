/*
 * Plays the start, play, lost and won screens in a booted game scene and checks what the player
 * would see and be paid. A test boots a level through the UiScene fixture, drives it with taps,
 * clicks, deaths or wins, lets frames or seconds pass, and then reads texts, visibility, colours
 * and the saved gems. Where a video matters, a scripted ad network answers, and the ads are
 * started after the boot but before the level ends, so that the result screen finds a video to
 * offer. Tests with several cases boot again for each one.
 */
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "game/colors/color_controller.h"
#include "game/runtime/level.h"
#include "sdk/common/service_log.h"
#include "services/analytics.h"
#include "ui/screens/level_progress_ui.h"
#include "ui/screens/start_screen.h"
#include "ui/ui_scene.h"

namespace zarn {
namespace {

using test::UiScene;

// The reward types of the queued "reward not ready" events (the analytics services are not up here).
std::vector<RewardType> NotReadyEvents() {
  std::vector<RewardType> out;
  // An event counts if it has parameters and its "type" holds a RewardType; checking the
  // alternative first keeps std::get from throwing. Order and duplicates are kept, so comparing
  // the result with a one-element vector also proves that the event was queued exactly once.
  for (const auto& [name, params] : Analytics::Queue())
    if (name == Analytics::RewardedNotReady && params)
      if (const AnalyticsValue* v = params->Find("type"); v && std::holds_alternative<RewardType>(*v))
        out.push_back(std::get<RewardType>(*v));
  return out;
}

TEST_F(UiScene, ScreensFollowTheGameState) {
  Boot(0);
  // The rows below fill these flags by position, so a new flag or a new order has to be carried
  // into each of them.
  struct Row {
    bool start, tutorial, play, lost, won, hudPlay, hudLost;
  };
  // All seven views are compared for every state, so a screen left standing from the state before
  // fails just as a missing one does.
  auto expect = [&](Row r, const char* what) {
    EXPECT_EQ(Shown(Ui().StartScreenRef), r.start) << what;
    EXPECT_EQ(Shown(Ui().TutorialView.Get()), r.tutorial) << what;
    EXPECT_EQ(Shown(Ui().PlayScreen.Get()), r.play) << what;
    EXPECT_EQ(Shown(Ui().LostScreenRef), r.lost) << what;
    EXPECT_EQ(Shown(Ui().WonScreenRef), r.won) << what;
    EXPECT_EQ(Shown(Ui().LevelProgressUiPlay), r.hudPlay) << what;
    EXPECT_EQ(Shown(Ui().LevelProgressUiLost), r.hudLost) << what;
  };
  // Both progress HUDs are up while waiting, and the tutorial lies over the start screen; the
  // first tap takes away the start screen, the tutorial and the lost screen's HUD together.
  expect({true, true, false, false, false, true, true}, "waiting");
  Tap();
  expect({false, false, true, false, false, true, false}, "playing");
  // The play screen was already up and is left alone: against the "playing" row only hudLost
  // changes, from false to true.
  Ui().UpdateUiRaw(77);  // no state: only the progress HUDs are shown
  expect({false, false, true, false, false, true, true}, "no state");
  Game().Died(Vec3{});
  expect({false, false, false, true, false, false, true}, "dead");
  // Won is handed straight to the UI without a level being won, so this checks the mapping alone,
  // including that the lost screen of the step before goes down.
  Ui().UpdateUi(State::Won);
  expect({false, false, false, false, true, true, true}, "won");
}

TEST_F(UiScene, HudShowsTheLevelNumbersAndTheBonusGemBar) {
  Boot(0);
  LevelProgressUI& hud = *Ui().LevelProgressUiPlay;
  // Boot takes an index counted from 0 while the HUD counts from 1, so index 0 reads "1" with "2"
  // as the next level.
  EXPECT_EQ(TextOf(hud.CurrentLevelLabel), "1");
  EXPECT_EQ(TextOf(hud.NextLevelLabel), "2");
  Tap();
  // No frame runs between setting the progress and reading the fill, so the HUD has to take the
  // value within the call.
  Game().SetLevelProgress(0.5f);
  EXPECT_FLOAT_EQ(hud.ProgressFill->FillAmount(), 0.5f);

  BootBonus();
  // Looked up again because hud above was taken from the earlier boot.
  LevelProgressUI& bonus = *Ui().LevelProgressUiPlay;
  EXPECT_TRUE(bonus.IsBonusLevel());
  EXPECT_TRUE(Shown(bonus.bonusProgressBarContainer.Get()));
  EXPECT_FALSE(Shown(bonus.legacyProgressBarContainer.Get()));
  EXPECT_EQ(TextOf(bonus.bonusProgressText), "0/" + std::to_string(TheLevel().TotalGemCount))
      << "the level's own total, before its start counts it";
  EXPECT_FLOAT_EQ(bonus.bonusProgressBar->FillAmount(), 0.1f) << "never shown empty";

  // Gems every frame: the icon punches at most once per 0.2 s; the lost screen's HUD never does.
  Tap();
  // Thirty frames make half a second, so a frame is 1/60 s. A gem arrives in each, which would
  // give up to 30 punches if nothing held them back.
  for (int i = 0; i < 30; ++i) {  // half a second
    Game().PlayerManagerRef->CollectGem(1);
    Game().SetLevelProgress(0.01f * (i + 1));
    Frames(1);
  }
  // With 0.2 s between punches, half a second has room for them at about 0, 0.2 and 0.4 s, hence
  // three at most. Two is accepted as well, so the test doesn't hang on which frame a punch falls.
  EXPECT_GE(bonus.Punches(), 2);
  EXPECT_LE(bonus.Punches(), 3);
  EXPECT_EQ(Ui().LevelProgressUiLost->Punches(), 0);
  EXPECT_EQ(TextOf(bonus.bonusProgressText), std::to_string(Game().PlayerManagerRef->CollectedGem()) + "/" +
                                                 std::to_string(TheLevel().TotalGemCount));
}

TEST_F(UiScene, StartScreenAndHudTakeTheSchemeColoursAndEveryTextReadsOnItsBacking) {
  // The usual Rec. 709 weights, which add up to 1: white gives 1, black 0, and pure green (0.7152)
  // counts far more than pure blue (0.0722).
  auto luminance = [](Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
  // One level on a dark ground and one on a light ground (the scheme decides which is which).
  Boot(0);
  std::vector<int> levels;
  // White start screen text is taken as the sign of a dark ground. The pass with light == false
  // finds the first level whose text is white, the other pass the first whose text is not; the
  // break leaves just the level loop, so each pass adds one level at most.
  for (bool light : {false, true})
    for (int l = 0; l < 60; ++l)
      if ((Game().ColorControllerRef->GetStartScreenColor(l).first != Color::White()) == light) {
        levels.push_back(l);
        break;
      }
  // Fewer than two means that one kind is missing from the first 60 levels, and the loop below
  // would then check half of what it should.
  ASSERT_EQ(levels.size(), 2u) << "the schemes have both kinds of ground";
  for (int level : levels) {
    SCOPED_TRACE(level);
    Boot(level);
    const auto [first, second] = Game().ColorControllerRef->GetStartScreenColor();
    StartScreen& start = *Ui().StartScreenRef;
    for (const Ref<Text>* t : {&start.Protect, &start.Desc, &start.GemAmount})
      EXPECT_EQ((*t)->GetColor(), first) << (*t)->GetNode().Name();
    // A gap of 0.4 asks for real contrast, not just a different colour: white text (1.0) needs a
    // backing below 0.6, black text (0) one above 0.4.
    for (const Ref<Image>& pill : start.TextBackings)
      EXPECT_GT(std::abs(luminance(pill->GetColor()) - luminance(first)), 0.4f) << pill->GetNode().Name();
    // Both HUDs show while the start screen does, one over the other.
    for (LevelProgressUI* hud : {Ui().LevelProgressUiPlay.Get(), Ui().LevelProgressUiLost.Get()})
      for (const Ref<Text>* label : {&hud->CurrentLevelLabel, &hud->NextLevelLabel}) {
        EXPECT_EQ((*label)->GetColor(), second);
        // The badge is the image on the label's parent node, so moving the label in the scene's
        // tree breaks this lookup; the assert stops the test before a null badge is read.
        const Image* badge = (*label)->GetNode().Parent()->GetComponent<Image>();
        ASSERT_NE(badge, nullptr);
        EXPECT_GT(std::abs(luminance(badge->GetColor()) - luminance(second)), 0.4f)
            << "the number on its badge";
      }
  }
}

TEST_F(UiScene, StartScreenShowsTheBalanceAndFliesRequestedGemsOnce) {
  // Saved before the boot, because the start screen is already showing the balance when it is read
  // below.
  PlayerManager::SetSavedGemAmount(42);
  Boot(0);
  StartScreen& start = *Ui().StartScreenRef;
  EXPECT_EQ(TextOf(start.GemAmount), "<sprite=0>42");
  EXPECT_TRUE(Shown(start.Protect)) << "a normal level";
  // A request made while the start screen is up stays pending until the screen is shown again, and
  // two of them must still end in a single flight.
  Game().RequestGemCollectAnimation();
  Game().RequestGemCollectAnimation();
  EXPECT_EQ(start.GemFlights(), 0) << "served when the screen shows next";
  Die();
  Game().RestartGameplay();
  Frames(3);
  EXPECT_EQ(start.GemFlights(), 1);
  // The pending mark has to be gone after the flight, or the next showing would fly the gems a
  // second time.
  EXPECT_FALSE(start.SpawnGemsPending());
  Seconds(4);  // the death's slow motion runs on under the start screen
  for (auto& gem : start.gemSpawns) EXPECT_LT(gem->Alpha(), 0.05f) << "every gem has flown in and faded";

  BootBonus();
  EXPECT_FALSE(Shown(Ui().StartScreenRef->Protect)) << "no ball to protect on a bonus level";
}

TEST_F(UiScene, LostScreenWithoutAVideoOffersTapToRestartAfterItsFadeIn) {
  Boot(0);  // no ads started: nothing to offer
  // A copy, not a reference, so it still describes the level that was lost when it is compared
  // after the restart.
  const LevelMeta before = TheLevel().CurrentMeta();
  Die();
  EXPECT_EQ(TextOf(Lost().LevelText), "Level\n1");
  EXPECT_FALSE(Shown(Lost().WatchVideoButtonRoot.Get()));
  EXPECT_TRUE(Shown(Lost().RestartButton));
  EXPECT_EQ(Lost().RestartLabel(), "Tap to restart");
  // This click comes right after the death and must be ignored; the same click 1.2 s later, once
  // the fade is over, restarts the level.
  Click(Lost().RestartButton);
  EXPECT_EQ(Game().GameState(), State::Dead) << "nothing can be pressed while it fades in";
  Seconds(1.2);
  Click(Lost().RestartButton);
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  EXPECT_EQ(TheLevel().CurrentMeta(), before) << "the same level again";
}

TEST_F(UiScene, LostScreenCountdownRunsOutAndEachDeathCountsFromFive) {
  Boot(0);
  StartAds();
  Die();
  ASSERT_TRUE(Shown(Lost().WatchVideoButtonRoot.Get()));
  EXPECT_FALSE(Shown(Lost().RestartButton)) << "the offer comes first";
  std::vector<std::string> seen;
  // Notes the countdown text only when it differs from the last one noted. However many frames a
  // number stays up it is listed once, while a skipped number or a countdown that starts again
  // changes the list.
  auto record = [&] {
    const std::string t = TextOf(Lost().WatchVideoProgressText);
    if (seen.empty() || seen.back() != t) seen.push_back(t);
  };
  const double diedAt = Time::GameTimeExact();
  // The condition also records, so the text is sampled each time it is evaluated. The 10 is just a
  // limit that ends the wait if the button doesn't come; the timing itself is checked against the
  // game clock.
  ASSERT_TRUE(RunUntil(
      [&] {
        record();
        return Shown(Lost().RestartButton);
      },
      10));
  EXPECT_NEAR(Time::GameTimeExact() - diedAt, 2.0, 0.05) << "\"No Thanks\" after two game seconds";
  EXPECT_EQ(Lost().RestartLabel(), "No Thanks");
  ASSERT_TRUE(RunUntil(
      [&] {
        record();
        return !Shown(Lost().WatchVideoButtonRoot.Get());
      },
      10));
  EXPECT_NEAR(Time::GameTimeExact() - diedAt, 5.0, 0.05) << "the offer expires after five";
  // The list ends at "1": the offer goes away when the last second is over, without a "0" being
  // seen.
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  EXPECT_TRUE(Shown(Lost().RestartButton));
  EXPECT_EQ(Lost().RestartLabel(), "Tap to restart") << "nothing left to refuse";

  // A rewarded continue, then a second death in the same attempt: no second video is offered.
  Game().RestartGameplay();
  Frames(2);
  Die();
  // Three seconds are past the fade-in, so the button takes the press, and still inside the five
  // seconds the offer lasts.
  Seconds(3);
  Click(Lost().WatchVideoButton);
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Playing; }, 10));
  // The continue goes back to Playing without a restart, so the next death belongs to the same
  // attempt, which has already used its video.
  Tap();
  Die();
  EXPECT_FALSE(Shown(Lost().WatchVideoButtonRoot.Get()));
  EXPECT_EQ(Lost().RestartLabel(), "Tap to restart");
}

TEST_F(UiScene, RewardedContinuePaysOnlyAfterTheVideoAndFailuresLeaveTheScreenUsable) {
  enum class Outcome { Paid, DisplayFails, ClosedEarly, NoFill, GoneBeforeTap };
  struct Case {
    Outcome outcome;
    const char* name;
  };
  for (Case c : {Case{Outcome::Paid, "paid"}, Case{Outcome::DisplayFails, "display fails"},
                 Case{Outcome::ClosedEarly, "closed early"}, Case{Outcome::NoFill, "no fill"},
                 Case{Outcome::GoneBeforeTap, "the video went before the tap"}}) {
    SCOPED_TRACE(c.name);
    // A fresh boot for each outcome keeps the used-up continue and the events of one case out of
    // the next.
    Boot(0);
    if (c.outcome == Outcome::NoFill) sdk::TestAdNetwork::Script().fillRate = 0;
    if (c.outcome == Outcome::ClosedEarly) sdk::TestAdNetwork::Script().interactive = true;
    // With a fill rate of 0 no video can load, so this case starts the ads by hand. Initialising
    // and loading take 0.05 s each and two seconds are allowed, so the missing offer comes from
    // the empty answer and not from a load still under way. There is no button to press, so the
    // case ends here.
    if (c.outcome == Outcome::NoFill) {
      auto& s = sdk::TestAdNetwork::Script();
      s.initLatency = s.loadLatency = 0.05;
      auto task = Ads().InitSdk();
      ASSERT_TRUE(RunUntil([&] { return task->IsDone(); }, 2));
      Ads().LoadAds();
      Seconds(2);
      Die();
      EXPECT_FALSE(Shown(Lost().WatchVideoButtonRoot.Get()));
      EXPECT_EQ(Lost().RestartLabel(), "Tap to restart");
      continue;
    }
    StartAds();
    // This delay opens the gap between the press and the video in which the busy overlay can be
    // observed; the wait of 0.3 s further down has to stay longer than it.
    sdk::TestAdNetwork::Script().showLatency = 0.2;  // a real service takes a moment to put it up
    if (c.outcome == Outcome::DisplayFails) sdk::TestAdNetwork::FailNextShows(sdk::AdFormat::Rewarded, 1);
    Die();
    Seconds(1.2);
    // Has to come after the death, when the offer is already on the screen, and before the click;
    // any earlier and there would be no button to press.
    if (c.outcome == Outcome::GoneBeforeTap) sdk::TestAdNetwork::Reset();  // offered, then gone
    Click(Lost().WatchVideoButton);
    // The comparison is exact: one Continue event when the video is gone, and none in the other
    // cases, even where the show fails later.
    EXPECT_EQ(NotReadyEvents(), c.outcome == Outcome::GoneBeforeTap ? std::vector{RewardType::Continue}
                                                                    : std::vector<RewardType>{});
    if (c.outcome == Outcome::GoneBeforeTap) {
      EXPECT_EQ(TextOf(Ui().InfoText), WonScreen::AdNotReadyMessage) << "the press is answered";
      EXPECT_EQ(sdk::TestAdNetwork::Showing(), nullptr);
      EXPECT_FALSE(Shown(Ui().LoadingView)) << "nothing to wait for";
    } else {
      // Until the service answers the show, the busy overlay covers the screen: a second tap on
      // the button asks for nothing, and the hole takes no touch.
      EXPECT_TRUE(Shown(Ui().LoadingView));
      EXPECT_FALSE(TheLevel().BlackHoleRef->GetTouch()->Enabled());
      // Show requests are counted before and after the second tap, so the check doesn't depend on
      // how many were logged earlier.
      const size_t shows = sdk::ServiceLog::Find("ads", "show").size();
      Click(Lost().WatchVideoButton);
      EXPECT_EQ(sdk::ServiceLog::Find("ads", "show").size(), shows);
      Seconds(0.3);
      EXPECT_FALSE(Shown(Ui().LoadingView)) << "gone once the video is up or failed to show";
      EXPECT_TRUE(TheLevel().BlackHoleRef->GetTouch()->Enabled());
    }
    if (c.outcome == Outcome::Paid) {
      ASSERT_NE(sdk::TestAdNetwork::Showing(), nullptr) << "the video is up";
      // The press was 0.3 s ago and the video came up after 0.2 s, so at the end of this wait it
      // has been up for about 2.1 s and is still running.
      Seconds(2);
      EXPECT_EQ(Game().GameState(), State::Dead) << "nothing paid before the video ends";
      ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Playing; }, 3));
      EXPECT_TRUE(Shown(Ui().TutorialView.Get())) << "the hint until the next touch";
      Frames(2);  // the video's screen closes
      Tap();
      EXPECT_FALSE(Shown(Ui().TutorialView.Get()));
      continue;
    }
    // The script made this video interactive, so the test closes it itself after half a second,
    // before it has earned the reward.
    if (c.outcome == Outcome::ClosedEarly) {
      Seconds(0.5);
      sdk::TestAdNetwork::CloseAd();
    }
    // Shared by the three outcomes that don't pay. The wait gives a wrong payout time to show
    // itself, and lets the restart button appear, which takes two game seconds from the death.
    Seconds(3);
    EXPECT_EQ(sdk::TestAdNetwork::Showing(), nullptr);
    EXPECT_EQ(Game().GameState(), State::Dead) << "no payout, no continue";
    ASSERT_TRUE(Shown(Lost().RestartButton)) << "the player can still leave";
    Click(Lost().RestartButton);
    EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  }
}

TEST_F(UiScene, WonScreenPraisesAndContinuesByTapOrByItself) {
  Boot(0);
  WinLevel();
  const auto& praise = WonUi().CelebrationTextArr;
  EXPECT_EQ(praise.size(), 19u);
  // Any line of the list will do, so the test doesn't depend on which one was picked.
  EXPECT_NE(std::find(praise.begin(), praise.end(), TextOf(WonUi().CelebrationText)), praise.end());
  EXPECT_EQ(TextOf(WonUi().LevelText), "Level 1 passed!");
  EXPECT_EQ(WonUi().state, WinScreenState::Normal);
  EXPECT_FALSE(Shown(WonUi().RewardViewGroup.Get())) << "no skin offered: the slot stays empty";
  EXPECT_FALSE(Shown(WonUi().BonusLevelEndGroup.Get()));
  EXPECT_EQ(TextOf(WonUi().tapToContinueText), "Tap to Continue");
  Click(WonUi().TapToContinueButton);
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  EXPECT_EQ(TheLevel().CurrentMeta().Level, 1);

  // Nothing is pressed after this second win; the limit of 4.2 s leaves a small margin over the
  // four seconds.
  WinLevel();
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::WaitingToStart; }, 4.2))
      << "a plain win moves on by itself after four seconds";
}

TEST_F(UiScene, BonusLevelEndClaimsOnceOrTriplesOnceForAVideo) {
  enum class Choice { Claim, Triple, TripleNotReady };
  struct Case {
    Choice choice;
    int multiplier;
    const char* name;
  };
  for (Case c : {Case{Choice::Claim, 1, "claim"}, Case{Choice::Triple, 3, "triple"},
                 Case{Choice::TripleNotReady, 1, "no video, then claim"}}) {
    SCOPED_TRACE(c.name);
    PlayerManager::SetSavedGemAmount(7);
    BootBonus();
    // Set again after the boot, so the sums at the end start from 7 whatever the boot did to the
    // balance.
    PlayerManager::SetSavedGemAmount(7);
    if (c.choice != Choice::TripleNotReady) StartAds();
    WinLevel();
    // Read before any press, because the count is back at 0 once the reward has been paid.
    const int collected = Game().PlayerManagerRef->CollectedGem();
    ASSERT_GT(collected, 0);
    EXPECT_EQ(WonUi().state, WinScreenState::Bonus);
    EXPECT_EQ(TextOf(WonUi().LevelText), "Bonus level passed!");
    EXPECT_EQ(TextOf(WonUi().collectedGemText), "<sprite=0>" + std::to_string(collected) + "\nCollected!");
    // The button names the whole tripled sum, not what it adds to a plain claim: with 10 gems
    // collected it reads "+30".
    EXPECT_EQ(TextOf(WonUi().buttonExtraGemAmount), "+" + std::to_string(3 * collected));
    EXPECT_EQ(TextOf(WonUi().tapToContinueText), "Claim");
    EXPECT_GE(WonUi().tapToContinueText->Alpha(), 0.6f) << "Claim must be readable";
    // Longer than the four seconds after which a plain win moves on, so a countdown wrongly left
    // running would show.
    Seconds(5);
    EXPECT_EQ(Game().GameState(), State::Won) << "no automatic continue after a bonus level";

    if (c.choice == Choice::Claim) {
      Click(WonUi().TapToContinueButton);
    } else {
      Click(WonUi().multiplyWithRewardedButton);
      if (c.choice == Choice::TripleNotReady) {
        EXPECT_EQ(Game().GameState(), State::Won) << "the screen stays";
        EXPECT_EQ(TextOf(Ui().InfoText), WonScreen::AdNotReadyMessage);
        EXPECT_TRUE(Shown(Ui().InfoText));
        EXPECT_EQ(NotReadyEvents(), std::vector{RewardType::GemMultiplier});
        // After the refused triple the plain claim still has to work and pay the single amount.
        Click(WonUi().TapToContinueButton);
      } else {
        EXPECT_EQ(PlayerManager::SavedGemAmount(), 7) << "nothing before the video ends";
        Click(WonUi().multiplyWithRewardedButton);  // the video covers it: a second press does nothing
        ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::WaitingToStart; }, 6));
      }
    }
    Seconds(4);
    // With 10 gems collected, a claim gives 7 + 10 = 17 and a triple 7 + 30 = 37. A payment made
    // twice, or a claim added to the triple, misses the sum.
    EXPECT_EQ(PlayerManager::SavedGemAmount(), 7 + c.multiplier * collected);
    EXPECT_EQ(Game().PlayerManagerRef->CollectedGem(), 0);
    EXPECT_FALSE(TheLevel().IsBonusLevel());
    EXPECT_EQ(Ui().StartScreenRef->GemFlights(), 1) << "the gems fly into the balance";
    EXPECT_EQ(TextOf(Ui().StartScreenRef->GemAmount),
              "<sprite=0>" + std::to_string(7 + c.multiplier * collected));
  }
}

TEST_F(UiScene, LeavingAResultScreenShowsADueInterstitialOrGoesOnWithoutIt) {
  for (bool displayFails : {false, true}) {
    SCOPED_TRACE(displayFails ? "display fails" : "shown");
    Boot(1);
    StartAds();
    VideoAdRules& rules = *Ads().Rules();
    rules.SetRules(0, 0, 1, 0);
    // With these delays at zero an interstitial may come at the very first win; the wait below
    // makes sure that one is loaded before the level ends.
    rules.FirstInterstitialDelay = rules.SessionFirstInterstitialDelay = 0;
    ASSERT_TRUE(
        RunUntil([] { return sdk::TestAdNetwork::IsInterstitialReady(VideoAdsMax::InterstitialAdUnit); }, 3));
    // Set once the ad has loaded, so it is the display that fails and not the load.
    if (displayFails) sdk::TestAdNetwork::FailNextShows(sdk::AdFormat::Interstitial, 1);
    WinLevel();
    Click(WonUi().TapToContinueButton);
    // Half a second is much less than the interstitial stays up, so reaching the next level in
    // that time shows that the game doesn't wait for the ad to close.
    ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::WaitingToStart; }, 0.5))
        << "the next level is prepared behind the ad, or at once without it";
    EXPECT_EQ(TheLevel().CurrentMeta().Level, 2);
    EXPECT_EQ(sdk::TestAdNetwork::Showing() != nullptr, !displayFails);
    Seconds(3);
    EXPECT_EQ(sdk::TestAdNetwork::Showing(), nullptr) << "the interstitial closes after its time";
  }
}

}  // namespace
}  // namespace zarn
