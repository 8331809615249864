// zarn_screens: headless pictures of every screen and moment of the game, for looking at the layout
// on the phones and tablets it must fit, and for the golden-image test that holds a few of them.
//   zarn_screens OUT_DIR [--only NAME,...] [--sizes WxH[n],...] [--sheet FILE]
//   zarn_screens OUT_DIR --goldens DIR (--check | --write)
// Sizes default to 540x960, 1170x2532n (n: a notch's safe area, painted over the picture) and
// 1536x2048. It plays the real game scene into each screen (boot splash, consent question, start,
// play, fever, lost with and without the video offer, won, bonus, ads and the wait for a rewarded
// video, settings, My data, rate popup, each skins tab, console) and writes
// OUT_DIR/<screen>_<width>x<height>.png; --sheet also lays them out on one contact sheet, nine to a
// row, each size from a new row. --goldens renders the golden set at 270x480 and compares it with
// (or writes) DIR/<screen>.png, tolerantly (app/screen_pictures.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ads/video_ads_max.h"
#include "app/game_session.h"
#include "app/screen_pictures.h"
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
#include "game/boot/kovel_loader.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "platform/headless/headless_platform.h"
#include "play/ball/protect_ball.h"
#include "play/fever/fever.h"
#include "sdk/ads/test_ad_network.h"
#include "services/consent_data_controller.h"
#include "ui/popups/rate_popup.h"
#include "ui/results/lost_screen.h"
#include "ui/results/won_screen.h"
#include "ui/screens/ui_controller.h"
#include "ui/settings/settings_button.h"
#include "ui/skins/skin_data_view.h"
#include "ui/skins/skin_manager.h"
#include "util/debug/debug_tools.h"
#include "util/debug/device_console.h"

namespace zarn {
namespace {

// Waits in this program are counted in frames of this length, so they measure game time and not
// the time the machine takes.
constexpr double kFrame = 1.0 / 60;

struct Driver;
struct Shot {
  const char* name;
  int level;
  bool ads;
  std::function<void(Driver&)> drive;  // from the start screen to the screen to shoot
  const char* region = nullptr;        // a player where consent applies (answered at boot)
  bool boot = false;                   // shot during the boot: no waiting for the game, consent unanswered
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
  GameController& Game() { return *GameController::Instance(); }
  UiController& Ui() { return *UiController::Instance(); }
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
  // Only the shot's frame is drawn: the software renderer would spend most of the time on frames
  // nobody sees.
  NullRenderDevice idle;
  render.SetDevice(&idle);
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
    session.bootBeforeFirstFrame = !shot.boot;
    session.consentAnswer = shot.boot ? ConsentAnswer::Wait : ConsentAnswer::Yes;
  }
  GameSession game(engine);
  if (!game.Start(session)) return false;
  PlayerManager::SetSavedGemAmount(1250);
  if (!shot.ads) sdk::TestAdNetwork::Script().fillRate = 0;
  Driver d{engine, input};
  if (!shot.boot) {
    d.Frames(2);
    if (UiController::Instance()) UiController::Instance()->Init();  // the balance as set above
    d.Seconds(2.5);                                                  // ads and the banner load
  }
  shot.drive(d);
  render.SetDevice(platform.Device());
  render.RequestScreenshot(path);
  d.Frames(1);
  Files::RemoveAll(data);
  return true;
}

struct Size {
  int w, h;
  bool notch;
  std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
  ScreenRect Safe() const {
    return notch ? ScaleNormalizedRect(kSimulatedNotch, static_cast<float>(w), static_cast<float>(h))
                 : ScreenRect{0, 0, static_cast<float>(w), static_cast<float>(h)};
  }
};

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

std::optional<Size> ParseSize(const std::string& text) {
  Size s{};
  char x = 0;
  std::stringstream in(text);
  if (!(in >> s.w >> x >> s.h) || x != 'x' || s.w < 16 || s.h < 16) return std::nullopt;
  std::string rest;
  in >> rest;
  if (rest == "n") {
    s.notch = true;
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  return s;
}

// Screens of the golden set: menus over a world that has not started moving yet, so they hold the
// layout and change only when a screen does (or the first level's look, when the goldens are
// refreshed on purpose).
constexpr const char* kGoldenShots[] = {"consent", "start", "settings", "withdraw", "skins_ball", "rate"};
constexpr Size kGoldenSize{270, 480, false};
// A golden is kept at a fifth of the rendered size and compared on a 27x48 grid of cell means.
constexpr int kGoldenWidth = 54, kGoldenHeight = 96, kGridCols = 27, kGridRows = 48;
// Mean channel difference one grid cell may show (0..255): rounding and antialiasing stay under a
// few units; a moved or missing button changes the cells it left or reached by far more.
constexpr float kCellLimit = 24;
constexpr int kSheetColumns = 9;

}  // namespace
}  // namespace zarn

int main(int argc, char** argv) {
  using namespace zarn;
  auto usage = [] {
    std::fprintf(stderr,
                 "usage: zarn_screens OUT_DIR [--only NAME,...] [--sizes WxH[n],...] [--sheet FILE]\n"
                 "       zarn_screens OUT_DIR --goldens DIR (--check | --write)\n");
    return 2;
  };
  if (argc < 2) return usage();
  const std::string out = argv[1];
  std::vector<std::string> only;
  std::vector<Size> sizes = {{540, 960, false}, {1170, 2532, true}, {1536, 2048, false}};
  std::string sheet, goldens;
  enum class GoldenMode { None, Check, Write } mode = GoldenMode::None;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--only" && hasValue) {
      only = SplitCommas(argv[++i]);
    } else if (arg == "--sizes" && hasValue) {
      sizes.clear();
      for (const std::string& t : SplitCommas(argv[++i])) {
        std::optional<Size> size = ParseSize(t);
        if (!size) {
          std::fprintf(stderr, "zarn_screens: \"%s\" is not a size like 540x960 or 1170x2532n\n", t.c_str());
          return 2;
        }
        sizes.push_back(*size);
      }
    } else if (arg == "--sheet" && hasValue) {
      sheet = argv[++i];
    } else if (arg == "--goldens" && hasValue) {
      goldens = argv[++i];
    } else if (arg == "--check" || arg == "--write") {
      mode = arg == "--check" ? GoldenMode::Check : GoldenMode::Write;
    } else {
      return usage();
    }
  }
  if (goldens.empty() != (mode == GoldenMode::None)) return usage();
  if (!goldens.empty()) {
    only.assign(std::begin(kGoldenShots), std::end(kGoldenShots));
    sizes = {kGoldenSize};
  }
  std::error_code ec;
  if (std::filesystem::create_directories(out, ec); ec) {
    std::fprintf(stderr, "zarn_screens: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  Log::SetMinimumLevel(LogLevel::Warning);

  const std::vector<Shot> shots = {
      {"boot", 0, true, [](Driver& d) { d.Frames(3); }, nullptr, true},
      {"consent", 0, true,
       [](Driver& d) {
         d.Until(
             [] {
               return ConsentDataController::IsConsentApplies() && KovelLoader::Instance() &&
                      KovelLoader::Instance()->ConsentDataControllerRef &&
                      KovelLoader::Instance()->ConsentDataControllerRef->IsConsentWaiting;
             },
             5);
         d.Seconds(0.3);
       },
       "DE", true},
      {"start", 0, true, [](Driver&) {}},
      {"hud", 3, true,
       [](Driver& d) {
         d.Start();
         d.Seconds(3);
       }},
      {"fever", 3, true,
       [](Driver& d) {
         d.Start();
         d.Seconds(1.5);
         if (Fever* f = d.engine.FindObjectOfType<Fever>()) f->StartFever();
         d.Seconds(0.6);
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
      {"console", 0, true,
       [](Driver& d) {
         if (!DeviceConsole::Current()) DebugTools::AddDeviceConsole();
         d.Frames(2);
         if (DeviceConsole::Current()) DeviceConsole::Current()->SetVisible(true);
         d.Seconds(0.3);
       }},
  };
  int failed = 0;
  std::vector<Picture> sheetShots;
  for (const Size& s : sizes) {
    HeadlessPlatform platform;
    HeadlessOptions o;
    o.width = s.w;
    o.height = s.h;
    platform.Open(o);
    if (!platform.Renders()) {
      std::fprintf(stderr, "zarn_screens: no GL, nothing drawn\n");
      return 1;
    }
    int inRow = 0;
    for (const Shot& shot : shots) {
      if (!only.empty() && std::find(only.begin(), only.end(), shot.name) == only.end()) continue;
      const std::string path = out + "/" + shot.name + "_" + s.Name() + ".png";
      Picture picture;
      if (!TakeShot(platform, shot, path, s.Safe()) || !LoadPicture(path, picture)) {
        ++failed;
        continue;
      }
      if (s.notch) {
        PaintInsets(picture, s.Safe());
        SavePicture(path, picture);
      }
      std::printf("%s\n", path.c_str());
      ++inRow;
      if (!sheet.empty()) sheetShots.push_back(std::move(picture));
      if (goldens.empty()) continue;
      const std::string golden = goldens + "/" + shot.name + ".png";
      if (mode == GoldenMode::Write) {
        if (!SavePicture(golden, Shrink(picture, kGoldenWidth, kGoldenHeight))) ++failed;
        continue;
      }
      Picture expected;
      if (!LoadPicture(golden, expected)) {
        ++failed;
        continue;
      }
      const PictureDifference diff = ComparePictures(picture, expected, kGridCols, kGridRows);
      const bool ok = diff.worstCell <= kCellLimit;
      std::printf("  %s %s: worst cell %.1f at (%d, %d) of %dx%d, limit %.0f\n",
                  ok ? "same as" : "DIFFERS from", golden.c_str(), diff.worstCell, diff.worstX, diff.worstY,
                  kGridCols, kGridRows, kCellLimit);
      if (!ok) ++failed;
    }
    // Each size starts a new row of the sheet.
    while (!sheet.empty() && inRow % kSheetColumns != 0) {
      sheetShots.emplace_back();
      ++inRow;
    }
  }
  if (!sheet.empty() && !sheetShots.empty()) {
    if (!SavePicture(sheet, ContactSheet(sheetShots, kSheetColumns, 480))) ++failed;
    std::printf("%s\n", sheet.c_str());
  }
  return failed ? 1 : 0;
}
