/*
 * Runs the game scene frame by frame and checks the path of a level: waiting, playing, won or
 * dead, then waiting again on the same or the next level. Tests boot a level through the GameScene
 * fixture, feed it taps, drags or events, advance time with Frames, Seconds or RunUntil, and read
 * back the controller, the level, the preferences and the log. Raised events and ad notifications
 * are applied at a later point of the frame loop, so those tests run a frame between cause and
 * check. Small probe components record what is visible inside a physics step or an update.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>

#include "engine/assets/json.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "game/levels/level_creator.h"
#include "game/runtime/level_piece.h"
#include "game/wallet/player_manager.h"
#include "play/ball/protect_ball.h"
#include "play/ball/skin_data.h"
#include "play/fever/fever.h"
#include "play/hole/black_hole.h"
#include "play/hole/black_hole_touch_controller.h"
#include "play/hole/ui_raycaster.h"
#include "sdk/ads/test_ad_network.h"
#include "support/game_scene.h"
#include "ui/results/lost_screen.h"
#include "ui/results/won_screen.h"
#include "ui/screens/ui_controller.h"
#include "util/game_events.h"

namespace zarn {
namespace {

using test::GameScene;

/// Reports a death from a fixed step, as the ball's trigger does, and notes what each step sees.
class DeathTrigger : public Component {
  ZARN_COMPONENT(DeathTrigger)
 public:
  struct Seen {
    State state;
    float fixedStep;
  };
  std::vector<Seen> seen;
  // One-shot request: the next fixed step raises the death and clears the flag, so a frame with
  // several steps raises only one.
  bool raise = false;
  void FixedUpdate() override {
    if (std::exchange(raise, false)) GameEvents::Raise({GameEventKind::Died, Vec3{}});
    // Recorded after the raise, so the entry for that very step shows whether raising alone
    // changed the state or the step length.
    seen.push_back({GameController::Instance()->GameState(), Time::FixedDeltaTime()});
  }
};

/// In two fixed steps, as the ball's and the hole's triggers do: a death in the first, a swallowed
/// object in the second; notes what the fever shows in each.
class StepSwallower : public Component {
  ZARN_COMPONENT(StepSwallower)
 public:
  BlackHole* hole = nullptr;
  // Counts down from 2, which also selects the action: 2 raises the death, 1 swallows the object,
  // 0 idles. Idle steps record nothing, so the list holds exactly the two steps under test.
  int stepsLeft = 0;
  std::vector<std::pair<float, bool>> seen;  // the gauge's count, in fever
  void FixedUpdate() override {
    if (stepsLeft == 0) return;
    if (stepsLeft == 2) GameEvents::Raise({GameEventKind::Died, Vec3{}});
    if (stepsLeft == 1) hole->OnObjectDestroyed(Vec3::One());
    --stepsLeft;
    seen.emplace_back(hole->FeverRef->CurrentCount(), hole->FeverRef->IsInFever());
  }
};

/// Notes the hosts its engine's frame reaches, and raises a death there when asked.
class HostWatcher : public Component {
  ZARN_COMPONENT(HostWatcher)
 public:
  GameController* controller = nullptr;
  IPlayHost* host = nullptr;
  IGameScreens* screens = nullptr;
  bool raise = false;
  void Update() override {
    // Read inside Update because the current instance depends on which engine is ticking; the same
    // calls made from the test body answer for the newest engine.
    controller = GameController::Instance();
    host = IPlayHost::Current();
    screens = IGameScreens::Current();
    if (std::exchange(raise, false)) GameEvents::Raise({GameEventKind::Died, Vec3{}});
  }
};

TEST(GameController, NextLevelFollowsTheBonusInterval) {
  struct Case {
    int won, interval, next;
  };
  // The table fixes the numbering: regular levels count up from 0, and bonus level n is stored as
  // -n. With interval 5, winning 9 makes ten levels done, 10 / 5 = 2, so -2 follows; winning -2
  // resumes at 2 * 5 = 10. With interval 1 a bonus level follows at once after level 0.
  for (Case c :
       {Case{0, 5, 1}, Case{3, 5, 4}, Case{4, 5, -1}, Case{-1, 5, 5}, Case{9, 5, -2}, Case{-2, 5, 10},
        Case{0, 1, -1}, Case{-1, 1, 1}, Case{1, 3, 2}, Case{2, 3, -1}, Case{-1, 3, 3}}) {
    EXPECT_EQ(GameController::CalculateNextLevelOnLevelWon(c.won, c.interval), c.next)
        << "won " << c.won << " interval " << c.interval;
  }
}

TEST_F(GameScene, ComesUpWaitingAndATouchStartsTheLevel) {
  Boot(0);
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  float z0 = TheLevel().BallZ;
  Seconds(1);
  EXPECT_FLOAT_EQ(TheLevel().BallZ, z0) << "nothing moves before the first touch";
  Tap();
  EXPECT_EQ(Game().GameState(), State::Playing);
  Seconds(1);
  EXPECT_NEAR(TheLevel().BallZ - z0, 0.6f, 0.05f) << "the default adaptive speed is 0.6 units a second";
}

TEST_F(GameScene, LevelNumberPieceShowsTheLevelCentred) {
  struct Case {
    int level;
    std::vector<std::string> digits;
    std::vector<float> x;
  };
  // The piece shows the level counted from one, so level 9 reads "10". Node names carry the place
  // and then the digit. Two digits sit 0.13 apart around zero, at -0.065 and 0.065, while a single
  // digit sits at zero.
  for (const Case& c :
       {Case{0, {"0 - Digit#1"}, {0.0f}}, Case{9, {"0 - Digit#1", "1 - Digit#0"}, {-0.065f, 0.065f}}}) {
    Boot(c.level);
    LevelPiece* numberPiece = TheLevel().Pieces.back();
    ASSERT_EQ(numberPiece->GetNode().Name(), "LevelNo #" + std::to_string(c.level + 1));
    for (size_t i = 0; i < c.digits.size(); ++i) {
      Node* digit = numberPiece->GetNode().Find(c.digits[i]);
      ASSERT_NE(digit, nullptr) << c.digits[i];
      EXPECT_NEAR(digit->LocalPosition().x, c.x[i], 1e-5f) << c.digits[i];
      EXPECT_GT(digit->ChildCount(), 0u) << "the digit's bits sit under its node";
    }
  }
}

TEST_F(GameScene, PiecesBeyondTheFirstFiveGetTheirBitsAsTheBallApproaches) {
  Boot(10);  // six pieces
  // Six pieces of the level plus the number piece, which is kept last in the list; index 5 is
  // therefore the first piece whose bits are left for later.
  ASSERT_EQ(TheLevel().Pieces.size(), 7u);
  LevelPiece* sixth = TheLevel().Pieces[5];
  for (int i = 0; i < 5; ++i) EXPECT_GT(TheLevel().Pieces[i]->GetNode().ChildCount(), 0u) << i;
  EXPECT_EQ(sixth->GetNode().ChildCount(), 0u);
  Prefs::SetFloat(GameController::AdaptiveSpeedKey, 0.9f);
  MakeBallUntouchable();
  Tap();
  // The ball position from which the sixth piece may be filled: its own place less the level's
  // lead distance.
  float spawnZ = sixth->GetNode().Position().z - TheLevel().GenerateBallOffset;
  ASSERT_TRUE(RunUntil([&] { return TheLevel().BallZ >= spawnZ; }, 60));
  EXPECT_EQ(sixth->GetNode().ChildCount(), 0u) << "checked once a second, not every frame";
  // Slightly longer than the one-second check interval, so at least one check falls inside it
  // wherever the interval stood.
  Seconds(1.1);
  EXPECT_GT(sixth->GetNode().ChildCount(), 0u);
}

TEST_F(GameScene, ClearTrackNearTheFinishDoublesTheSpeedOnce) {
  Boot(0);
  // A level without pieces leaves the track clear from the start, which is the condition for the
  // speed-up.
  TheLevel().ResetLevelToReplay(LevelMeta{0, {}});  // only the number piece lies ahead
  Frames(1);
  MakeBallUntouchable();
  Tap();
  EXPECT_FLOAT_EQ(TheLevel().Speed, 0.6f);
  ASSERT_TRUE(RunUntil([&] { return TheLevel().Speed > 0.6f; }, 20));
  EXPECT_FLOAT_EQ(TheLevel().Speed, 1.2f);
  // Tracks the top speed over the whole rest of the run. Looking only at the end would miss a
  // second doubling, because the win has put the start speed back by then.
  float fastest = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        fastest = std::max(fastest, TheLevel().Speed);
        return Game().GameState() == State::Won;
      },
      10));
  EXPECT_FLOAT_EQ(fastest, 1.2f) << "no second doubling";
  EXPECT_FLOAT_EQ(TheLevel().Speed, 0.6f) << "the win restores the start speed";
}

TEST_F(GameScene, FinishLineWinsStoresTheNextLevelAndRestartBuildsIt) {
  Boot(4);
  Prefs::SetFloat(GameController::AdaptiveSpeedKey, 2.5f);  // a quick run; not a normal speed
  MakeBallUntouchable();
  Tap();
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Won; }, 30));
  // Level 4 completes the first five, so bonus level -1 is next. It is stored at the win itself,
  // before any restart, and the controller's own number agrees with it.
  EXPECT_EQ(Prefs::GetInt(GameController::LevelPrefKey), -1);
  EXPECT_EQ(Game().CurrentLevel(), -1);
  float zAtWin = TheLevel().BallZ;
  Seconds(0.5);
  EXPECT_GT(TheLevel().BallZ, zAtWin) << "the ball rolls on past the finish line";
  Game().RestartGameplay();
  Frames(2);
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  EXPECT_EQ(TheLevel().CurrentMeta().Level, -1);
  EXPECT_EQ(TheLevel().Pieces.back()->GetNode().Name(), "BonusIntroPiece") << "in the number piece's place";
  // The node still exists but is switched off, so code reaching it through the reference must not
  // take its presence for a ball in play.
  EXPECT_FALSE(TheLevel().ProtectBallRef->GetNode().ActiveSelf()) << "no ball on a bonus level";
}

TEST_F(GameScene, DeathSlowsTimeForAboutTwoRealSecondsAndRestartRebuildsTheSameLevel) {
  Boot(0);
  // A copy, taken before the death, so that the comparison at the end is against the old level and
  // not against whatever the restart built.
  LevelMeta before = TheLevel().CurrentMeta();
  float startZ = TheLevel().BallZ;
  Tap();
  Seconds(1);
  // Calling Died directly changes the state at once, unlike a raised event, which waits for its
  // place in the frame.
  Game().Died(Vec3{0, 0, TheLevel().BallZ});
  EXPECT_EQ(Game().GameState(), State::Dead);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.25f);
  // The physics step shrinks together with the time scale and must come back with it; a step left
  // at 0.01 would stay with the next run.
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.01f);
  float zAtDeath = TheLevel().BallZ;
  Seconds(1.5);
  EXPECT_FLOAT_EQ(TheLevel().BallZ, zAtDeath) << "the level stops";
  EXPECT_GT(Time::TimeScale(), 0.25f);
  EXPECT_LT(Time::TimeScale(), 1.0f);
  // 1.5 + 0.6 = 2.1 seconds since the death, just past the end of the slow motion. The earlier
  // check at 1.5 seconds caught the scale part of the way back to 1.
  Seconds(0.6);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);

  Game().Died(Vec3{});  // outside Playing: ignored
  Game().RestartGameplay();
  Frames(2);
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  EXPECT_EQ(TheLevel().CurrentMeta(), before);
  EXPECT_FLOAT_EQ(TheLevel().BallZ, startZ);
}

TEST_F(GameScene, AdNotificationsApplyNextFrameOneAFrameTheInterstitialFirst) {
  struct Case {
    const char* name;
    State at;
    bool interstitial;
    int rewards;  // rewarded videos paid out in the same frame
    State frame1;
    int paid1;
    State frame2;
    int paid2;
  };
  // At most one notification is applied per frame. With both waiting, the first frame resets the
  // level and pays nothing, and the second pays the reward. Two rewards raised before the same
  // frame pay once, not twice. An interstitial that finishes during play leaves the run alone.
  const Case cases[] = {
      {"interstitial after a death", State::Dead, true, 0, State::WaitingToStart, 0, State::WaitingToStart,
       0},
      {"interstitial while playing", State::Playing, true, 0, State::Playing, 0, State::Playing, 0},
      {"reward after a death", State::Dead, false, 1, State::Dead, 1, State::Dead, 1},
      {"both in one frame", State::Dead, true, 1, State::WaitingToStart, 0, State::WaitingToStart, 1},
      {"two rewards in one frame", State::Dead, false, 2, State::Dead, 1, State::Dead, 1},
  };
  int paid = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot(0);
    ISkinCatalogue::OnSkinRewardedAdWatchedSuccesfuly() = [&paid] { ++paid; };
    Tap();
    if (c.at == State::Dead) Game().Died(Vec3{});
    ASSERT_EQ(Game().GameState(), c.at);
    // The reward type decides what a finished video pays; with Skin it calls the hook above, which
    // is what the counter measures.
    Game().RewardTypeValue = RewardType::Skin;
    paid = 0;
    if (c.interstitial) GameController::OnInterstitialFinished();
    for (int i = 0; i < c.rewards; ++i) GameController::OnRewardedFinished();
    EXPECT_EQ(Game().GameState(), c.at) << "a notification only raises an event";
    Frames(1);
    EXPECT_EQ(Game().GameState(), c.frame1);
    EXPECT_EQ(paid, c.paid1);
    Frames(1);
    EXPECT_EQ(Game().GameState(), c.frame2);
    EXPECT_EQ(paid, c.paid2);
  }
  // The hook holds a reference to the local counter, so it must be emptied before the counter goes
  // out of scope.
  ISkinCatalogue::OnSkinRewardedAdWatchedSuccesfuly() = nullptr;
}

TEST_F(GameScene, LeavingTheRatePopupsLevelWinAsksForNoInterstitial) {
  struct Case {
    int won, next;
    bool asks;
  };
  // Winning level 2 leads to level 3 without an ad request, while winning level 1 does ask for
  // one. Both cases end in the same reset.
  for (Case c : {Case{2, 3, false}, Case{1, 2, true}}) {
    SCOPED_TRACE(c.won);
    Boot(c.won);
    Tap();
    Game().Won();
    ASSERT_EQ(Game().CurrentLevel(), c.next);
    // Capture begins after the win, so only lines written by the restart count.
    LogCapture log;
    Game().RestartGameplay();
    EXPECT_EQ(log.Contains("[VideoAdsMax] Show Interstitial"), c.asks);
    EXPECT_EQ(Game().GameState(), State::WaitingToStart) << "no interstitial shown: reset at once";
    EXPECT_EQ(TheLevel().CurrentMeta().Level, c.next);
  }
}

TEST_F(GameScene, ADeathRaisedInAPhysicsStepEndsTheRunAfterTheSteps) {
  Boot(0);
  Tap();
  auto* trigger = engine->CreateNode("trigger")->AddComponent<DeathTrigger>();
  // One ordinary frame lets the new component start running; its records are then cleared so that
  // the list covers only the long frame.
  Frames(1);
  trigger->seen.clear();
  trigger->raise = true;
  // 0.041 seconds holds two steps of 0.02 with a little left over. Two are needed, since the
  // second would show a shortened step if the death took effect between them.
  engine->Tick(0.041);  // two fixed steps
  ASSERT_GE(trigger->seen.size(), 2u);
  for (const DeathTrigger::Seen& s : trigger->seen) {
    EXPECT_EQ(s.state, State::Playing);
    EXPECT_FLOAT_EQ(s.fixedStep, 0.02f) << "both steps of the frame run at one length";
  }
  EXPECT_EQ(Game().GameState(), State::Dead);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.01f);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.25f);
}

// The gauge fills, and a fever starts, after the steps; a death raised earlier in the same frame
// still meets the fever, as when the gauge filled inside the step.
TEST_F(GameScene, ASwallowInAPhysicsStepFillsTheGaugeAfterTheStepsAheadOfADeath) {
  Boot(0);
  Tap();
  Fever& fever = *TheLevel().BlackHoleRef->FeverRef;
  // With a threshold of one, a single swallowed object is enough to start the fever, so the
  // outcome depends only on the order of events.
  fever.SetEnterCount(1);  // one object fills it
  auto* swallower = engine->CreateNode("swallower")->AddComponent<StepSwallower>();
  swallower->hole = TheLevel().BlackHoleRef.Get();
  Frames(1);
  swallower->stepsLeft = 2;
  engine->Tick(0.041);  // two fixed steps
  EXPECT_EQ(swallower->seen, (std::vector<std::pair<float, bool>>{{0.0f, false}, {0.0f, false}}))
      << "nothing moves inside the steps";
  EXPECT_TRUE(fever.IsInFever());
  EXPECT_EQ(fever.SwallowedCount(), 1);
  // The death was raised in the first step and the object swallowed in the second, yet the run
  // goes on: the gauge is brought up to date before the death is judged. The other order would end
  // the run here.
  EXPECT_EQ(Game().GameState(), State::Playing) << "the fever protects the ball";
}

TEST_F(GameScene, AdaptiveSpeedFollowsWinsAndLosses) {
  struct Case {
    int level;
    float before;
    bool win;
    float after;
  };
  // A win adds 0.01 at levels 5 and 40. A loss takes 0.02 at level 5 but only 0.01 at level 40, so
  // 0.7 becomes 0.68 or 0.69. 0.6 is the floor, and a win at level 4 leaves the speed alone.
  for (Case c : {Case{4, 0.6f, true, 0.6f}, Case{5, 0.6f, false, 0.6f}, Case{5, 0.7f, true, 0.71f},
                 Case{5, 0.7f, false, 0.68f}, Case{40, 0.89f, true, 0.9f}, Case{40, 0.7f, false, 0.69f}}) {
    Boot(c.level);
    Prefs::SetFloat(GameController::AdaptiveSpeedKey, c.before);
    Tap();
    if (c.win) {
      Game().Won();
    } else {
      Game().Died(Vec3{});
    }
    EXPECT_NEAR(Game().GetCurrentAdaptiveSpeed(), c.after, 1e-5f) << "level " << c.level << " win " << c.win;
  }
}

// A stored speed outside the game's range (a hand-edited store, the console's preff) is clamped
// when the level starts, with one line naming it: the ball always moves forward at a playable pace.
TEST_F(GameScene, AStoredSpeedOutsideItsRangeIsClampedWhenTheLevelStarts) {
  struct Case {
    float stored, played;
    const char* named;
  };
  // Negative, zero, tiny and huge negative values all play at the lower bound and 2.5 plays at the
  // upper one. 0.75 lies inside the range, so it is kept and nothing is logged; a null name marks
  // that case. The names end in a space so that a longer number starting with the same digits
  // cannot match.
  for (Case c : {Case{-1, 0.6f, "adaptive_speed -1 "}, Case{0, 0.6f, "adaptive_speed 0 "},
                 Case{1e-30f, 0.6f, "adaptive_speed 1e-30 "}, Case{-3e38f, 0.6f, "adaptive_speed -3e+38 "},
                 Case{2.5f, 0.9f, "adaptive_speed 2.5 "}, Case{0.75f, 0.75f, nullptr}}) {
    SCOPED_TRACE(c.stored);
    Boot(5);
    Prefs::SetFloat(GameController::AdaptiveSpeedKey, c.stored);
    LogCapture log;
    const float z0 = TheLevel().BallZ;
    Tap();
    Seconds(1);
    // Over one second the distance covered equals the speed, so this measures the speed actually
    // played and not merely the stored one.
    EXPECT_NEAR(TheLevel().BallZ - z0, c.played, 0.05f);
    const std::string& text = log.Text();
    const size_t first = text.find("is outside 0.6 to 0.9");
    EXPECT_EQ(first != std::string::npos, c.named != nullptr) << text;
    // When nothing was found, first is npos and first + 1 wraps to 0, so the search covers the
    // whole log and proves it has no such line. Otherwise it starts just past the first match and
    // looks for a second.
    EXPECT_EQ(text.find("is outside", first + 1), std::string::npos) << "one line: " << text;
    EXPECT_TRUE(!c.named || log.Contains(c.named)) << text;
  }
}

TEST_F(GameScene, ContinueMovesTheBallBeforeTheNextPieceAndWaitsForATouch) {
  Boot(0);
  Tap();
  Level& level = TheLevel();
  int index = -1;
  // Runs until the ball is over the first piece; FindPieceOnZ reports the piece through index,
  // which is tested only after the call succeeded.
  ASSERT_TRUE(RunUntil([&] { return level.FindPieceOnZ(level.BallZ, index) && index == 0; }, 20));
  Game().Died(Vec3{});
  Game().RewardTypeValue = RewardType::Continue;
  GameController::OnRewardedFinished();
  Frames(1);
  EXPECT_EQ(Game().GameState(), State::Playing);
  LevelPiece* second = level.Pieces[1];
  // A piece's position is its centre, so half the length back is its near edge, and the ball waits
  // 1.5 units before that. A piece at 10 with length 4 gives 10 - 2 - 1.5 = 6.5.
  float expected = second->GetNode().Position().z - second->Length / 2 - 1.5f;
  EXPECT_NEAR(level.BallZ, expected, 1e-4f);
  EXPECT_EQ(level.Pieces[0]->GetNode().ChildCount(), 0u) << "the piece that killed the ball is cleared";
  // Three seconds outlast the slow motion of about two, so a ball set moving by the return to
  // normal time would be noticed.
  Seconds(3);  // slow motion ends; the ball still stands
  EXPECT_NEAR(level.BallZ, expected, 1e-4f);
  Tap();
  Seconds(0.5);
  EXPECT_GT(level.BallZ, expected + 0.1f);
}

TEST_F(GameScene, TouchesOnUiPreventNeitherStartNorSteer) {
  // A touch on UI marked as blocking neither starts the level nor steers the hole; the same
  // gestures on free screen do both.
  Boot(0);
  const Vec2 onSettings{490, 900};  // the top-right gear is tagged UiPrevent
  Tap(onSettings);
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  Seconds(0.5);
  Tap(onSettings);  // and closes the menu again
  Seconds(0.5);

  Tap();
  ASSERT_EQ(Game().GameState(), State::Playing);
  // While playing, the banner strip at the bottom is the UI under the finger.
  auto& script = sdk::TestAdNetwork::Script();
  // Short delays keep the scripted network within the one-second limits below while still making
  // the banner arrive some frames after it is asked for.
  script.initLatency = script.loadLatency = 0.05;
  sdk::TestAdNetwork::InitializeSdk();
  ASSERT_TRUE(RunUntil([] { return sdk::TestAdNetwork::IsInitialized(); }, 1));
  sdk::TestAdNetwork::CreateBanner("banner", sdk::BannerPosition::BottomCenter);
  sdk::TestAdNetwork::ShowBanner("banner");
  ASSERT_TRUE(RunUntil([] { return sdk::TestAdNetwork::Banner().loaded; }, 1));
  Frames(1);
  // Screen y grows upward from the bottom edge, so 20 is inside the banner strip while 900 is near
  // the top.
  const Vec2 onBanner{270, 20};
  Node& hole = TheLevel().BlackHoleRef->GetNode();
  input->FingerDown(0, onBanner);
  // A frame between touching and moving lets the controller take the first position as its
  // starting point; only the difference from it moves the hole.
  Frames(1);
  float x0 = hole.Position().x;
  input->FingerMove(0, onBanner + Vec2{-20, 0});
  Frames(1);
  EXPECT_FLOAT_EQ(hole.Position().x, x0) << "the finger is still over the banner";
  input->FingerUp(0, onBanner);
  Frames(1);

  input->FingerDown(0, {270, 300});
  Frames(1);
  input->FingerMove(0, {270 - 96, 300});  // a tenth of the screen height to the left
  Frames(1);
  EXPECT_NEAR(hole.Position().x, x0 - 0.1f * TheLevel().BlackHoleRef->GetTouch()->Sensitivity, 1e-4f)
      << "Sensitivity: units per screen height";
}

// The hole follows the finger about 1:1 on screen where it sits, sideways and along the track, so
// one drag crosses the track and a hand never has to guess how far to go.
TEST_F(GameScene, ADragMovesTheHoleOnScreenAsFarAsTheFinger) {
  Boot(0);
  Tap();
  ASSERT_EQ(Game().GameState(), State::Playing);
  Node& hole = TheLevel().BlackHoleRef->GetNode();
  const Camera& camera = *Camera::Main();
  // The hole is not put back between drags, so its position on screen is measured afresh each
  // time. The order keeps it on the track: 40 and 120 to the right, then 120 to the left.
  for (Vec2 drag : {Vec2{40, 0}, Vec2{120, 0}, Vec2{-120, 0}, Vec2{0, 60}, Vec2{0, -60}}) {
    SCOPED_TRACE(testing::Message() << drag.x << ", " << drag.y);
    const Vec2 from{270, 400};
    const Vec3 before = camera.WorldToScreenPoint(hole.Position());
    input->FingerDown(0, from);
    Frames(1);
    input->FingerMove(0, from + drag);
    Frames(1);
    const Vec3 after = camera.WorldToScreenPoint(hole.Position());
    input->FingerUp(0, from + drag);
    Frames(1);
    // Each drag runs along one axis, so the sum of the absolute parts is its length. The 10
    // percent tolerance also limits sideways drift: a 120-pixel drag may stray 12 pixels on either
    // axis.
    const float length = std::abs(drag.x) + std::abs(drag.y);
    EXPECT_NEAR(after.x - before.x, drag.x, length * 0.1f);
    EXPECT_NEAR(after.y - before.y, drag.y, length * 0.1f);
  }
}

TEST_F(GameScene, ClampDropsAWholeComponentAtTheWindowEdges) {
  Boot(0);
  BlackHoleTouchController* touch = TheLevel().BlackHoleRef->GetTouch();
  Node& hole = TheLevel().BlackHoleRef->GetNode();
  const float ballZ = TheLevel().BallZ;
  struct Case {
    Vec3 at, delta, expected;
  };
  // A component that would cross an edge is dropped whole, not shortened, and the other one is
  // kept. The side bound is 0.45: 0.44 + 0.02 goes past it and x becomes 0, while 0.44 + 0.01
  // lands on it and stays. Along the track the window moves with the ball: 2.28 + 0.05 ahead is
  // too far and 0.26 - 0.05 is too near.
  for (Case c :
       {Case{{0.44f, 0, ballZ + 1}, {0.02f, 0, 0.05f}, {0, 0, 0.05f}},
        Case{{0.44f, 0, ballZ + 1}, {-0.02f, 0, 0.05f}, {-0.02f, 0, 0.05f}},
        Case{{0.44f, 0, ballZ + 1}, {0.01f, 0, 0}, {0.01f, 0, 0}},  // landing on the bound is allowed
        Case{{0, 0, ballZ + 2.28f}, {0.1f, 0, 0.05f}, {0.1f, 0, 0}},
        Case{{0, 0, ballZ + 0.26f}, {0, 0, -0.05f}, {0, 0, 0}}}) {
    hole.SetPosition(c.at);
    Vec3 got = touch->ClampMove(c.delta);
    EXPECT_NEAR(got.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(got.z, c.expected.z, 1e-6f);
  }
}

TEST_F(GameScene, GeneratedLevelKeepsItsPiecesAcrossAnAppRestart) {
  Boot(25);
  LevelMeta first = TheLevel().CurrentMeta();
  EXPECT_EQ(first.Pieces.size(), 7u);
  // The piece list is written to disk when the level is first built; this file is what lets the
  // second boot repeat the level.
  EXPECT_TRUE(Files::Exists(Paths::Data("LastLevelMeta_25")));
  Random::InitState(999);  // a different random stream must not matter
  Boot(25);
  EXPECT_EQ(TheLevel().CurrentMeta(), first);
}

// The result screens end a run only through their buttons (or a plain win's four-second timer).
TEST_F(GameScene, AWinMovesOnAtItsScreenAndALossRestartsAtTheRestartButton) {
  Boot(0);
  Prefs::SetFloat(GameController::AdaptiveSpeedKey, 2.5f);  // a quick run; not a normal speed
  MakeBallUntouchable();
  Tap();
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Won; }, 30));
  // The limit of five seconds leaves one second to spare over the timer, and no tap is sent, so
  // only the timer can cause the restart.
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::WaitingToStart; }, 5))
      << "the won screen's timer restarts after four seconds";
  EXPECT_EQ(TheLevel().CurrentMeta().Level, 1);

  Tap();
  Seconds(0.5);
  Game().Died(Vec3{});
  // Waits out the slow motion before tapping, so the ignored tap cannot be put down to the death
  // still playing.
  Seconds(3);
  Tap();
  EXPECT_EQ(Game().GameState(), State::Dead) << "a tap beside the restart button does nothing";
  Button* restart = UiController::Instance()->LostScreenRef->RestartButton.Get();
  const UiRect r = restart->GetNode().GetComponent<RectTransform>()->ScreenRect();
  // The position comes from the button's own rectangle, so moving the button in the layout does
  // not break the test.
  Tap(r.Center());
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);
  EXPECT_EQ(TheLevel().CurrentMeta().Level, 1) << "the same level again";
}

TEST_F(GameScene, ABonusLevelBanksItsGemsOnceAtItsClaim) {
  Boot(4);  // the level before the first bonus level
  Prefs::SetFloat(GameController::AdaptiveSpeedKey, 2.5f);
  MakeBallUntouchable();
  Tap();
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Won; }, 30));
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::WaitingToStart; }, 5));
  ASSERT_TRUE(TheLevel().IsBonusLevel());
  // Set after the first win is over, so the purse starts the bonus level from a known amount.
  PlayerManager::SetSavedGemAmount(7);

  Tap();
  Seconds(0.5);
  PlayerManager& wallet = *Game().PlayerManagerRef;
  wallet.CollectGem(30);
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Won; }, 60));
  // Read before the claim, because the claim empties the counter. With 30 collected the purse
  // would go from 7 to 37.
  const int collected = wallet.CollectedGem();  // the hole swallows gems on its own too
  EXPECT_GE(collected, 30);
  EXPECT_EQ(PlayerManager::SavedGemAmount(), 7) << "nothing banked before the claim";
  UiController::Instance()->WonScreenRef->OnBonusContinueClicked();
  // The first press has already emptied the counter and banked the gems; the second must neither
  // add them again nor disturb the restart under way.
  UiController::Instance()->WonScreenRef->OnBonusContinueClicked();  // a second press of the same screen
  EXPECT_EQ(PlayerManager::SavedGemAmount(), 7 + collected);
  EXPECT_EQ(wallet.CollectedGem(), 0);
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::WaitingToStart; }, 5));
  EXPECT_FALSE(TheLevel().IsBonusLevel());
  EXPECT_EQ(PlayerManager::SavedGemAmount(), 7 + collected) << "banked once";
}

TEST_F(GameScene, TheLevelRunsOnWhenTheCameraOrTheFinishLineIsDestroyed) {
  for (const char* name : {"camera", "finish line"}) {
    Boot(0);
    MakeBallUntouchable();
    Tap();
    ASSERT_EQ(Game().GameState(), State::Playing) << name;
    // The name is compared as a std::string because two character pointers would be compared by
    // address, not by text.
    Node* doomed = name == std::string("camera") ? &Camera::Main()->GetNode() : TheLevel().FinishLine.Get();
    ASSERT_NE(doomed, nullptr) << name;
    engine->Destroy(doomed);
    // Runs a frame with the node gone before measuring, so the distance below is covered entirely
    // without it.
    Frames(1);
    const float z0 = TheLevel().BallZ;
    Seconds(1);
    EXPECT_NEAR(TheLevel().BallZ - z0, 0.6f, 0.05f) << name << ": the mover carries on";
    Game().Died(Vec3{});  // the camera's death pan
    ASSERT_EQ(Game().GameState(), State::Dead) << name;
    Game().RestartGameplay();  // puts the camera back
    Frames(1);
    EXPECT_EQ(Game().GameState(), State::WaitingToStart) << name;
  }
}

TEST_F(GameScene, TouchAndDeathWorkOnWhenTheHudOrTheEventSystemIsDestroyed) {
  const Vec2 onSettings{490, 900};  // the HUD's UiPrevent button while it exists
  for (const char* name : {"HUD", "event system"}) {
    Boot(0);
    Tap();
    ASSERT_EQ(Game().GameState(), State::Playing) << name;
    // Both branches are cast to Component* because the conditional operator needs one common type
    // for two unrelated classes.
    Component* doomed = name == std::string("HUD") ? static_cast<Component*>(UiController::Instance())
                                                   : static_cast<Component*>(EventSystem::Current());
    ASSERT_NE(doomed, nullptr) << name;
    engine->Destroy(&doomed->GetNode());
    Frames(1);
    Node& hole = TheLevel().BlackHoleRef->GetNode();
    UIRaycaster* ui = hole.GetComponent<UIRaycaster>();
    ASSERT_NE(ui, nullptr);
    // The raycaster must answer no, and not fail, when the button or the event system it would ask
    // is gone.
    EXPECT_FALSE(ui->IsMouseOnTag(BlackHoleTouchController::UIPreventTag, {onSettings.x, onSettings.y, 0}))
        << name;
    input->FingerDown(0, onSettings);
    Frames(1);
    const float x0 = hole.Position().x;
    input->FingerMove(0, onSettings + Vec2{-96, 0});
    Frames(1);
    // 96 pixels are a tenth of the screen height, so a drag from the old button position now
    // steers like one on free screen.
    EXPECT_NEAR(hole.Position().x, x0 - 0.1f * TheLevel().BlackHoleRef->GetTouch()->Sensitivity, 1e-4f)
        << name << ": nothing is left to swallow the touch";
    input->FingerUp(0, onSettings);
    Frames(1);
    Game().Died(Vec3{});
    // The death has to go through even when there is no screen left to show it.
    EXPECT_EQ(Game().GameState(), State::Dead) << name;
  }
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

using test::GameScene;

// A reference that does not resolve is reported where the scene is read, field and scene named; the
// controller then stands down instead of dereferencing nothing.
TEST_F(GameScene, AGameSceneWhoseLevelReferencesDoNotResolveStandsDownWithAMessage) {
  std::string text;
  ASSERT_TRUE(Files::ReadAll(Paths::Asset("Scenes/Game.json"), text));
  for (const char* field : {"LevelCreator", "Level"}) {
    SCOPED_TRACE(field);
    Json doc;
    // Parsed again from the untouched text for each field, so only one reference is broken at a
    // time.
    ASSERT_TRUE(ParseJson(text, "Scenes/Game.json", doc));
    std::string broken = DumpJson(doc);
    // The closing quote and colon belong to the search text; without them a search for Level would
    // also hit LevelCreator.
    const std::string member = std::string("\"") + field + "\":\"";
    const size_t at = broken.find(member);
    ASSERT_NE(at, std::string::npos);
    // Inserted just inside the opening quote, this puts a node that does not exist in front of the
    // old path, so the document stays valid JSON but the reference leads nowhere.
    broken.insert(at + member.size(), "Nowhere/");
    ASSERT_TRUE(ParseJson(broken, "Scenes/Game.json", doc));
    // The input system was built on the engine, so it goes first; the old engine is gone before
    // the new one is created.
    input.reset();
    engine.reset();
    engine = std::make_unique<Engine>();
    input = std::make_unique<InputSystem>(*engine);
    LogCapture log;
    ASSERT_NE(SceneManager::LoadSceneFromJson(doc, "Scenes/Game.json", "Game"), nullptr);
    ASSERT_NE(GameController::Instance(), nullptr);
    GameController::Instance()->OnGameSceneLoaded();
    // Several frames run so that an update using the unset reference would have its chance to
    // fail.
    Frames(3);
    EXPECT_TRUE(log.Contains("Scenes/Game.json: ")) << log.Text();
    EXPECT_TRUE(log.Contains(std::string("/") + field + ": no node at 'Nowhere/")) << log.Text();
    EXPECT_TRUE(log.Contains(std::string("scene 'Game': GameController.") + field + " is not set"))
        << log.Text();
    EXPECT_FALSE(GameController::Instance()->Enabled());
  }
}

// Stored numbers that would overflow what they feed (level + 1, -level * interval, gem sums) are
// dropped when the game declares their range; the player starts from the default of that one key.
TEST_F(GameScene, StoredLevelAndGemsOutsideTheirRangeAreDroppedAlone) {
  struct Case {
    int level, gems;
    int expectedLevel, expectedGems;
  };
  // Level and gems are judged apart: a bad level falls back to 0 while its 5 gems stay, and a bad
  // gem count leaves the level alone. Two billion still fits an int, but adding to it soon would
  // not, so it is dropped too. The highest level number is itself accepted.
  for (const Case& c :
       {Case{2147483647, 5, 0, 5}, Case{-2147483647, 5, 0, 5}, Case{3, -1, 3, 0}, Case{4, 2000000000, 4, 0},
        Case{LevelCreator::MaxLevelNumber, 7, LevelCreator::MaxLevelNumber, 7}}) {
    SCOPED_TRACE(c.level);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Prefs opens it.
    std::ofstream(dataDir / "prefs.json", std::ios::trunc)
        << R"({"int": {"LevelKey": )" << c.level << R"(, "SavedGemKey": )" << c.gems << "}}";
    Prefs::Open((dataDir / "prefs.json").string());
    input.reset();
    engine.reset();
    engine = std::make_unique<Engine>();
    input = std::make_unique<InputSystem>(*engine);
    ASSERT_NE(SceneManager::LoadScene("Game"), nullptr);
    GameController::Instance()->OnGameSceneLoaded();
    Frames(1);
    EXPECT_EQ(Prefs::GetInt(GameController::LevelPrefKey, 0), c.expectedLevel);
    EXPECT_EQ(PlayerManager::SavedGemAmount(), c.expectedGems);
  }
}

TEST_F(GameScene, TwoEnginesSideBySideKeepTheirOwnControllerScreensAndEvents) {
  Boot(0);
  Tap();
  GameController* first = GameController::Instance();
  UiController* firstUi = UiController::Instance();
  ASSERT_EQ(first->GameState(), State::Playing);
  auto* firstWatcher = engine->CreateNode("watcher")->AddComponent<HostWatcher>();

  // A replay beside a live game: the newest engine is current until it goes.
  auto second = std::make_unique<Engine>();
  auto secondInput = std::make_unique<InputSystem>(*second);
  ASSERT_NE(SceneManager::LoadScene("Game"), nullptr);
  GameController* other = GameController::Instance();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first) << "the second scene keeps its own controller";
  ASSERT_NE(UiController::Instance(), nullptr);
  EXPECT_NE(UiController::Instance(), firstUi);
  other->OnGameSceneLoaded();
  auto* otherWatcher = second->CreateNode("watcher")->AddComponent<HostWatcher>();

  otherWatcher->raise = true;  // ignored there: that game waits for its first touch
  // The engines take turns, so a controller or event shared between them would show up in the
  // other one's state.
  for (int i = 0; i < 3; ++i) {
    engine->Tick(kFrame);
    second->Tick(kFrame);
  }
  EXPECT_EQ(firstWatcher->controller, first);
  EXPECT_EQ(firstWatcher->host, first);
  EXPECT_EQ(firstWatcher->screens, firstUi);
  EXPECT_EQ(otherWatcher->controller, other);
  EXPECT_EQ(otherWatcher->host, other);
  EXPECT_EQ(otherWatcher->screens, UiController::Instance());
  EXPECT_EQ(first->GameState(), State::Playing) << "the other engine's death never reaches this one";
  EXPECT_EQ(other->GameState(), State::WaitingToStart) << "the first engine's touch started only its game";

  firstWatcher->raise = true;  // applied at the next frame's apply point
  // Two rounds are needed: the watcher raises the death during the first frame, and the next frame
  // applies it.
  for (int i = 0; i < 2; ++i) {
    engine->Tick(kFrame);
    second->Tick(kFrame);
  }
  EXPECT_EQ(first->GameState(), State::Dead);
  EXPECT_EQ(other->GameState(), State::WaitingToStart);

  // The input system is released before the engine it was built on.
  secondInput.reset();
  second.reset();
  EXPECT_EQ(GameController::Instance(), first) << "with the second engine gone the first is current again";
  EXPECT_EQ(UiController::Instance(), firstUi);
}

}  // namespace
}  // namespace zarn
