// The real game scene with its screens, driven through the event system: taps land on a button's
// rectangle on screen as a finger would. The ad layer can be started as the boot sequence does,
// against the test ad network, whose timing tests shorten.
#pragma once

#include <string>
#include <vector>

#include "ads/video_ads_max.h"
#include "engine/core/node.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "play/hole/black_hole.h"
#include "play/hole/black_hole_touch_controller.h"
#include "sdk/ads/test_ad_network.h"
#include "sdk/android/java_bridge.h"
#include "sdk/build_settings.h"
#include "support/game_scene.h"
#include "ui/results/lost_screen.h"
#include "ui/results/won_screen.h"
#include "ui/screens/loading_ui.h"
#include "ui/screens/ui_controller.h"

namespace zarn::test {

class UiScene : public GameScene {
 protected:
  std::vector<std::string> opened;  ///< addresses handed to the system's opener
  /// What the ad network says of the consent question in the next engine Boot makes.
  sdk::ConsentDialogState consentDialogState = sdk::ConsentDialogState::DoesNotApply;

  void BeforeScene() override { sdk::TestAdNetwork::Script().consentDialogState = consentDialogState; }

  void SetUp() override {
    sdk::SystemOpener::SetHandler([this](const std::string& url) { opened.push_back(url); });
    GameScene::SetUp();
  }
  void TearDown() override {
    GameScene::TearDown();
    sdk::SystemOpener::SetHandler(nullptr);
  }

  UiController& Ui() { return *UiController::Instance(); }
  LostScreen& Lost() { return *Ui().LostScreenRef; }
  WonScreen& WonUi() { return *Ui().WonScreenRef; }
  VideoAdsMax& Ads() { return *Game().Ads; }

  /// Starts the ad service and loads the ads; returns once a rewarded video is ready.
  void StartAds() {
    auto& s = sdk::TestAdNetwork::Script();
    s.initLatency = s.loadLatency = 0.05;
    s.rewardedDuration = 3;
    s.interstitialDuration = 2;
    s.interstitialSkipAfter = 1;
    ASSERT_NE(Game().Ads.Get(), nullptr);
    auto task = Ads().InitSdk();
    ASSERT_TRUE(RunUntil([&] { return task->IsDone(); }, 2));
    Ads().LoadAds();
    ASSERT_TRUE(
        RunUntil([] { return sdk::TestAdNetwork::IsRewardedAdReady(VideoAdsMax::RewardedAdUnit); }, 3));
  }

  static bool Shown(const Node* n) { return n && n->ActiveInHierarchy(); }
  template <class T>
  static bool Shown(const Ref<T>& r) {
    return r && r->GetNode().ActiveInHierarchy();
  }

  /// Presses and lifts a finger on the centre of the button's visible rectangle.
  void Click(const Button* b) {
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->GetNode().ActiveInHierarchy()) << b->GetNode().Name() << " is hidden";
    if (Canvas* canvas = Canvas::Of(b->GetNode()))
      canvas->Layout();  // a page shown this frame has no layout yet
    UiRect r = b->GetNode().GetComponent<RectTransform>()->ScreenRect();
    const float y0 = std::max(r.y, 0.0f), y1 = std::min(r.y + r.height, static_cast<float>(Screen::Height()));
    Tap({r.x + r.width / 2, y1 - y0 > Screen::Height() * 0.5f ? y0 + (y1 - y0) * 0.3f : (y0 + y1) / 2});
  }
  template <class T>
  void Click(const Ref<T>& r) {
    Click(r.Get());
  }
  Button* ButtonAt(const std::string& path) {
    Node* n = Ui().GetNode().Find(path);
    return n ? n->GetComponent<Button>() : nullptr;
  }

  /// Starts the level and runs it to the finish line.
  void WinLevel() {
    Prefs::SetFloat(GameController::AdaptiveSpeedKey, 2.5f);  // a quick run; not a normal speed
    MakeBallUntouchable();
    Tap();
    ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Won; }, 40));
  }
  /// Boots at the level before the first bonus level and wins it: the bonus level waits to start
  /// (a saved bonus level is skipped at boot, as the game does).
  void BootBonus() {
    Boot(4);
    WinLevel();
    Game().RestartGameplay();
    ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::WaitingToStart; }, 2));
    ASSERT_TRUE(TheLevel().IsBonusLevel());
  }
  /// Starts the level and lets the ball die on its first piece (a continue moves it past that).
  void Die() {
    if (Game().GameState() == State::WaitingToStart) Tap();
    Level& level = TheLevel();
    int index = -1;
    ASSERT_TRUE(RunUntil([&] { return level.FindPieceOnZ(level.BallZ, index) != nullptr; }, 20));
    Game().Died(Vec3{0, 0, TheLevel().BallZ});
    ASSERT_EQ(Game().GameState(), State::Dead);
  }
  static std::string TextOf(const Ref<Text>& t) { return t ? t->GetText() : "<none>"; }
};

}  // namespace zarn::test
