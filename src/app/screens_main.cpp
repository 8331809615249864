// zarn_screens: headless screenshots of every screen of the game, for looking at the layout on
// the phones and tablets it must fit.
//   zarn_screens OUT_DIR [--only NAME]
// For each size (540x960; 1170x2532 with a notch's safe area; 1536x2048) it plays the real game
// scene into each screen (start, HUD, lost with and without the video offer, won, bonus end,
// settings open, the consent withdrawal, rate popup, comment page, interstitial, the wait for a
// rewarded video and the video, the skin screen's tabs and unlock view, the won screen's skin
// offers) and writes OUT_DIR/<screen>_<width>x<height>.png.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ads/video_ads_max.h"
#include "app/game_session.h"
#include "engine/assets/paths.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/ui_screen_pass.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "platform/headless/headless_platform.h"
#include "play/ball/protect_ball.h"
#include "sdk/ads/test_ad_network.h"
#include "ui/popups/rate_popup.h"
#include "ui/results/lost_screen.h"
#include "ui/results/won_screen.h"
#include "ui/screens/ui_controller.h"
#include "ui/settings/settings_button.h"
#include "ui/skins/skin_data_view.h"
#include "ui/skins/skin_manager.h"

namespace zarn {
namespace {

constexpr double kFrame = 1.0 / 60;

struct Driver;
struct Shot {
  const char* name;
  int level;
  bool ads;
  std::function<void(Driver&)> drive;  // from the start screen to the screen to shoot
  const char* region = nullptr;        // a player where consent applies (answered at boot)
};

struct Driver {
  Engine& engine;
  InputSystem& input;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) HeadlessPlatform::Step(engine, kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
  template <class F>
  bool Until(F done, double limit) {
    for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  void TapAt(Vec2 p) {
    input.FingerDown(0, p);
    Frames(1);
    input.FingerUp(0, p);
    Frames(1);
  }
  void Start() { TapAt({Screen::Width() * 0.5f, Screen::Height() * 0.3f}); }
  void Click(Button* b) {
    if (!b) return;
    if (Canvas* c = Canvas::Of(b->GetNode())) c->Layout();
    TapAt(b->GetNode().GetComponent<RectTransform>()->ScreenRect().Center());
  }
  GameController& Game() { return *GameController::Instance; }
  UiController& Ui() { return *UiController::Instance; }
  void Win() {
    Prefs::SetFloat(GameController::AdaptiveSpeedKey, GameController::MaxAdaptiveSpeed);
    for (Collider* c : Game().LevelRef->ProtectBallRef->GetNode().GetComponentsInChildren<Collider>(true))
      c->SetEnabled(false);
    Start();
    Until([&] { return Game().GameState() == State::Won; }, 120);
  }
  void Die() {
    Start();
    Seconds(1.5);
    Game().Died(Vec3{0, 0, Game().LevelRef->BallZ});
  }
  Button* Find(const char* path) {
    Node* n = Ui().GetNode().Find(path);
    return n ? n->GetComponent<Button>() : nullptr;
  }
  void OpenSkins(const char* tab) {
    Click(Find("SafeArea/StartScreen/SkinsButton"));
    Seconds(0.3);
    if (tab) Click(Find((std::string("SafeArea/SkinScreen/Tabs/") + tab).c_str()));
    Seconds(0.4);
  }
  void ClickSkin(const char* name) {
    for (SkinDataView* cell : Ui().GetNode().GetComponentsInChildren<SkinDataView>())
      if (cell->data && cell->data->skinName == name) Click(cell->button.Get());
  }
  void AdsReady() {
    Until([] { return sdk::TestAdNetwork::IsRewardedAdReady(VideoAdsMax::RewardedAdUnit); }, 5);
  }
};

bool TakeShot(HeadlessPlatform& platform, const Shot& shot, const std::string& path, ScreenRect safeArea) {
  Engine engine;
  Screen::SetSafeArea(safeArea);  // the screen's state is the engine's
  InputSystem input(engine);
  RenderSystem render(engine);
  render.SetDevice(platform.Device());
  render.SetScreenPass(zarn::UiScreenPass());
  std::string why;
  const std::string data = Files::MakeScratchFolder("zarn_screens_" + std::string(shot.name) + "_", &why);
  if (data.empty()) {
    std::fprintf(stderr, "zarn_screens: %s\n", why.c_str());
    return false;
  }
  SessionOptions session;
  session.dataDir = data;
  session.level = shot.level;
  session.seed = 7;
  if (shot.region) {
    session.region = shot.region;
    session.bootBeforeFirstFrame = true;
  }
  GameSession game(engine);
  if (!game.Start(session)) return false;
  PlayerManager::SetSavedGemAmount(1250);
  if (!shot.ads) sdk::TestAdNetwork::Script().fillRate = 0;
  Driver d{engine, input};
  d.Frames(2);
  if (UiController::Instance) UiController::Instance->Init();  // the balance as set above
  d.Seconds(2.5);                                              // ads and the banner load
  shot.drive(d);
  render.RequestScreenshot(path);
  d.Frames(1);
  Files::RemoveAll(data);
  return true;
}

}  // namespace
}  // namespace zarn

int main(int argc, char** argv) {
  using namespace zarn;
  if (argc < 2) {
    std::fprintf(stderr, "usage: zarn_screens OUT_DIR [--only NAME]\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string only = argc >= 4 && std::string(argv[2]) == "--only" ? argv[3] : "";
  std::error_code ec;
  if (std::filesystem::create_directories(out, ec); ec) {
    std::fprintf(stderr, "zarn_screens: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  Log::SetMinimumLevel(LogLevel::Warning);

  const std::vector<Shot> shots = {
      {"start", 0, true, [](Driver&) {}},
      {"hud", 3, true,
       [](Driver& d) {
         d.Start();
         d.Seconds(3);
       }},
      {"lost_offer", 0, true,
       [](Driver& d) {
         d.AdsReady();
         d.Die();
         d.Seconds(3.5);
       }},
      {"lost_restart", 0, false,
       [](Driver& d) {
         d.Die();
         d.Seconds(2);
       }},
      {"won", 0, true,
       [](Driver& d) {
         d.Win();
         d.Seconds(0.8);
       }},
      {"bonus_start", 4, true,
       [](Driver& d) {
         d.Win();
         d.Game().RestartGameplay();
         d.Seconds(1.5);
       }},
      {"bonus_end", 4, true,
       [](Driver& d) {
         d.Win();
         d.Game().RestartGameplay();
         d.Seconds(1);
         d.Win();
         d.Seconds(0.8);
       }},
      {"skins_ball", 0, true, [](Driver& d) { d.OpenSkins(nullptr); }},
      {"skins_character", 0, true, [](Driver& d) { d.OpenSkins("Character"); }},
      {"skins_hole", 0, true, [](Driver& d) { d.OpenSkins("Hole"); }},
      {"skin_unlock", 0, true,
       [](Driver& d) {
         d.OpenSkins(nullptr);
         d.ClickSkin("ball_candy");
         d.Seconds(0.8);
       }},
      {"won_skin_gift", 3, true,
       [](Driver& d) {
         d.Win();
         d.Seconds(0.8);
       }},
      {"won_skin_video", 6, true,
       [](Driver& d) {
         d.AdsReady();
         d.Win();
         d.Seconds(0.8);
       }},
      {"settings", 0, true,
       [](Driver& d) {
         d.Click(d.Ui().SettingsButtonRef->Bg.Get());
         d.Seconds(0.6);
       },
       "DE"},
      {"withdraw", 0, true,
       [](Driver& d) {
         d.Click(d.Ui().SettingsButtonRef->Bg.Get());
         d.Seconds(0.6);
         d.Click(d.Ui().SettingsButtonRef->WithdrawDataButton.Get());
         d.Seconds(0.5);
       },
       "DE"},
      {"rate", 0, true,
       [](Driver& d) {
         d.Game().ShowRatePopup(true);
         d.Seconds(0.5);
         if (auto* p = d.Ui().GetNode().GetComponentInChildren<RatePopup>()) {
           d.Click(p->StarButtons[0].Get());
           d.Click(p->StarButtons[3].Get());
         }
         d.Seconds(0.3);
       }},
      {"comment", 0, true,
       [](Driver& d) {
         d.Game().ShowRatePopup(true);
         d.Seconds(0.5);
         if (auto* p = d.Ui().GetNode().GetComponentInChildren<RatePopup>()) {
           d.Click(p->StarButtons[1].Get());
           d.Click(p->RateButton.Get());
         }
         d.Seconds(0.3);
       }},
      {"interstitial", 1, true,
       [](Driver& d) {
         sdk::TestAdNetwork::ShowInterstitial(VideoAdsMax::InterstitialAdUnit);
         d.Seconds(1);
       }},
      {"rewarded_wait", 0, true,
       [](Driver& d) {
         d.AdsReady();
         d.Die();
         d.Seconds(2.5);
         sdk::TestAdNetwork::Script().showLatency = 2;  // the service is slow to put it up
         d.Click(d.Ui().LostScreenRef->WatchVideoButton.Get());
         d.Seconds(1.2);
       }},
      {"rewarded", 0, true,
       [](Driver& d) {
         d.AdsReady();
         d.Die();
         d.Seconds(2.5);
         d.Click(d.Ui().LostScreenRef->WatchVideoButton.Get());
         d.Seconds(2);
       }},
  };
  struct Size {
    int w, h;
    bool notch;
  };
  int failed = 0;
  for (Size s : {Size{540, 960, false}, Size{1170, 2532, true}, Size{1536, 2048, false}}) {
    HeadlessPlatform platform;
    HeadlessOptions o;
    o.width = s.w;
    o.height = s.h;
    platform.Open(o);
    if (!platform.Renders()) {
      std::fprintf(stderr, "zarn_screens: no GL, nothing drawn\n");
      return 1;
    }
    for (const Shot& shot : shots) {
      if (!only.empty() && only != shot.name) continue;
      const ScreenRect safe = s.notch ? ScaleNormalizedRect(kSimulatedNotch, s.w, s.h)
                                      : ScreenRect{0, 0, static_cast<float>(s.w), static_cast<float>(s.h)};
      const std::string path =
          out + "/" + shot.name + "_" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png";
      if (TakeShot(platform, shot, path, safe)) {
        std::printf("%s\n", path.c_str());
      } else {
        ++failed;
      }
    }
  }
  return failed ? 1 : 0;
}
