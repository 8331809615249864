// zarnball in a browser: the page's entry point. The browser owns the loop, so main() sets things up
// and returns; every animation frame then runs one engine tick. The game starts once the saved data
// folder has been read in from IndexedDB. Harness options come as URL parameters:
//   ?level=N      start at level N (stored before the scene loads; a bonus level too)
//   ?autopilot=1  the bot steers every level a tap has started (it never starts one itself, so a
//                 person's or a test's tap is what starts play)
//   ?seed=N       seed the shared random generator
//   ?stats=1      start with the stats overlay shown
//   ?fixed=1      the native harness's clock: the boot runs before the first frame and every frame
//                 steps 1/60 s, so frame N shows what `zarnball --headless` draws at frame N
//   ?tapAt=S,..   synthetic taps at these game times (as --tap-at)
//   ?holdAt=S,..  with fixed: stop after the frame at each of these game times until zarn_resume()
//                 (the test's screenshot of that moment)
// The page reads the run's state through zarn_status() (JSON: the headless report's fields plus the
// hole's place across the track, the first frame's time, frame costs and storage state).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/game_session.h"
#include "app/tap_script.h"
#include "engine/assets/paths.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/debug/stats_overlay.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_screen_pass.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "platform/web/web_platform.h"
#include "platform/web/web_storage.h"
#include "play/hole/black_hole.h"
#include "sdk/android/device_identity.h"

namespace {

struct UrlOptions {
  zarn::SessionOptions session;
  bool autopilot = false;
  bool stats = false;
  bool fixedStep = false;
  std::vector<double> tapAt, holdAt;
};

// "0.5,3" into seconds; what does not read as a number is left out.
std::vector<double> ParseTimes(const std::string& value) {
  std::vector<double> times;
  for (size_t at = 0; at <= value.size();) {
    size_t end = std::min(value.find(',', at), value.size());
    const std::string item = value.substr(at, end - at);
    char* rest = nullptr;
    double t = std::strtod(item.c_str(), &rest);
    if (!item.empty() && rest && *rest == 0 && t >= 0) times.push_back(t);
    at = end + 1;
  }
  return times;
}

// "?a=1&b=2" into the options; unknown names are ignored, as a page ignores what it does not use.
UrlOptions ParseQuery(const std::string& query) {
  UrlOptions o;
  size_t at = query.empty() || query[0] != '?' ? 0 : 1;
  while (at < query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(at, end - at);
    size_t eq = pair.find('=');
    std::string name = pair.substr(0, eq), value = eq == std::string::npos ? "1" : pair.substr(eq + 1);
    bool on = value != "0" && value != "false";
    if (name == "level" && !value.empty())
      o.session.level = std::atoi(value.c_str());
    else if (name == "seed" && !value.empty())
      o.session.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (name == "autopilot")
      o.autopilot = on;
    else if (name == "stats")
      o.stats = on;
    else if (name == "fixed")
      o.fixedStep = on;
    else if (name == "tapAt")
      o.tapAt = ParseTimes(value);
    else if (name == "holdAt")
      o.holdAt = ParseTimes(value);
    at = end + 1;
  }
  return o;
}

struct WebApp {
  UrlOptions options;
  zarn::Engine engine;
  zarn::InputSystem input{engine};
  zarn::RenderSystem render{engine};
  zarn::WebPlatform platform;
  std::unique_ptr<zarn::GameSession> session;
  std::unique_ptr<zarn::Autopilot> bot;
  std::unique_ptr<zarn::TapScript> taps;
  int frame = 0;      // engine ticks since the game started
  bool held = false;  // by ?holdAt, until zarn_resume()
  // Stopped by the page being hidden, the WebGL context lost or the phone turned. A level that was
  // being played waits for a tap once the cause is gone, so nobody loses it unseen or unready.
  bool paused = false;
  bool tapToContinue = false;
  int notice = -1;  // the page's notice last shown (Notice)
  bool failed = false;
  bool persistAsked = false;
  double last = 0;
  double firstFrameMs = -1;  // since navigation (performance.now()'s origin)
  zarn::FrameTimes ticks;    // the CPU cost of each engine tick
  double intervalTotal = 0;  // between animation frames
  int intervals = 0;
};

WebApp* g_app = nullptr;

enum Notice { kNoNotice, kContextLost, kTurned, kTapToContinue };

void ShowNotice(WebApp& app, Notice notice) {
  if (notice == app.notice) return;
  app.notice = notice;
  static const char* const kTexts[] = {
      "",
      "The browser has taken the game's graphics away for a moment. The game is paused until they are back.",
      "Turn your phone upright to play.",
      "Paused. Tap to continue.",
  };
  EM_ASM({ Module.zarnNotice(UTF8ToString($0), $1); }, kTexts[notice], notice == kTapToContinue);
}

void Continue(WebApp& app) {
  app.paused = app.tapToContinue = false;
  app.platform.SetAudioPaused(false);
  app.last = zarn::WebPlatform::Seconds();
  ShowNotice(app, kNoNotice);
}

// Whether this frame stands still. The game stops where an interruption found it; while stopped the
// picture is drawn again only when it was lost or resized.
bool Paused(WebApp& app) {
  if (app.platform.TakeInterrupted() && !app.paused) {
    app.paused = true;
    auto* game = zarn::GameController::Instance();
    app.tapToContinue = game && game->GameState() == zarn::State::Playing;
    app.platform.SetAudioPaused(true);
  }
  if (!app.paused) return false;
  switch (app.platform.Interruption()) {
    case zarn::WebInterruption::ContextLost:
      ShowNotice(app, kContextLost);
      return true;
    case zarn::WebInterruption::Turned:
      ShowNotice(app, kTurned);
      return true;
    case zarn::WebInterruption::None:
      break;
  }
  if (!app.tapToContinue) {
    Continue(app);
    return false;
  }
  ShowNotice(app, kTapToContinue);
  if (app.platform.TakeRedraw()) app.render.RenderFrame();
  return true;
}

void Frame() {
  WebApp& app = *g_app;
  if (app.failed) return;
  if (!app.session) {
    if (!zarn::WebStorage::Ready()) return;
    app.session = std::make_unique<zarn::GameSession>(app.engine);
    if (!app.session->Start(app.options.session)) {
      zarn::Log::Error("Web", "the game could not start");
      app.failed = true;
      EM_ASM({ Module.zarnFail('The game could not start. Reloading the page may help.'); });
      return;
    }
    if (app.options.autopilot) app.bot = std::make_unique<zarn::Autopilot>(app.input);
    if (!app.options.tapAt.empty())
      app.taps = std::make_unique<zarn::TapScript>(
          app.options.tapAt, zarn::Vec2{zarn::Screen::Width() * 0.5f, zarn::Screen::Height() * 0.3f});
    app.last = zarn::WebPlatform::Seconds();
  }
  if (app.held || Paused(app)) return;
  const double now = zarn::WebPlatform::Seconds();
  const double dt = app.options.fixedStep ? zarn::TapScript::kFrame : std::min(now - app.last, 0.1);
  if (app.ticks.frames > 0) {
    app.intervalTotal += (now - app.last) * 1000;
    ++app.intervals;
    app.platform.FrameInterval((now - app.last) * 1000);
  }
  app.last = now;
  if (app.bot) {
    auto* game = zarn::GameController::Instance();
    if (game && game->GameState() != zarn::State::WaitingToStart)
      app.bot->BeforeFrame(static_cast<float>(dt));
  }
  if (app.taps) app.taps->Feed(app.input, app.frame * zarn::TapScript::kFrame);
  app.engine.Tick(dt);
  ++app.frame;
  const double after = zarn::WebPlatform::Seconds();
  app.ticks.Add((after - now) * 1000);
  if (app.firstFrameMs < 0) app.firstFrameMs = after * 1000;
  // A level reached and saved is progress worth keeping.
  if (!app.persistAsked && zarn::WebStorage::Flushes() > 0 &&
      zarn::Prefs::GetInt(zarn::GameController::LevelPrefKey, 0) > 0) {
    app.persistAsked = true;
    zarn::WebStorage::AskToPersist();
  }
  if (app.options.fixedStep)
    for (double t : app.options.holdAt)
      if (app.frame == std::max(1, static_cast<int>(t / zarn::TapScript::kFrame + 0.5))) app.held = true;
}

}  // namespace

extern "C" {

// The run's state for the page and its tests; the pointer stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* zarn_status() {
  static std::string text;
  if (!g_app) return "{}";
  WebApp& app = *g_app;
  nlohmann::ordered_json status = nlohmann::ordered_json::parse(zarn::HeadlessReportJson(
      app.options.session, zarn::Time::RealtimeSinceStartup(), app.ticks, app.render.Stats(),
      !zarn::Prefs::SaveFailing() && !zarn::Prefs::SavingDisabled()));
  status["started"] = app.session != nullptr && !app.failed;
  // Where the hole is across the track: what a drag on the page moves.
  if (zarn::GameController* game = zarn::GameController::Instance())
    if (zarn::Level* level = game->LevelRef.Get())
      if (zarn::BlackHole* hole = level->BlackHoleRef.Get()) status["holeX"] = hole->GetNode().Position().x;
  const zarn::ScreenRect safe = zarn::Screen::SafeArea();
  status["screen"] = {zarn::Screen::Width(), zarn::Screen::Height()};
  status["renderScale"] = app.platform.RenderScaleNow();
  status["safeArea"] = {safe.x, safe.y, safe.width, safe.height};
  status["overlay"] = zarn::StatsOverlay::Of(app.engine).Visible();
  status["failed"] = app.failed;
  status["firstFrameMs"] = app.firstFrameMs;
  status["frameIntervalMsMean"] = app.intervals ? app.intervalTotal / app.intervals : 0.0;
  status["savedLevel"] = app.session ? zarn::Prefs::GetInt(zarn::GameController::LevelPrefKey, 0) : 0;
  status["storageFlushes"] = zarn::WebStorage::Flushes();
  status["deviceModel"] = zarn::sdk::DeviceIdentity::DeviceModel();
  status["persistAsked"] = app.persistAsked;
  status["gameFrames"] = app.frame;
  status["held"] = app.held;
  status["paused"] = !app.paused                                                         ? ""
                     : app.platform.Interruption() == zarn::WebInterruption::ContextLost ? "contextLost"
                     : app.platform.Interruption() == zarn::WebInterruption::Turned      ? "turned"
                                                                                         : "tap";
  text = status.dump();
  return text.c_str();
}

// Plays an audio file (a path in the page's file system) through the game's audio device once and
// returns the voice, 0 when it cannot be decoded or played: the test's check, with a clip of its own,
// that sound really plays and ends.
EMSCRIPTEN_KEEPALIVE uint32_t zarn_play_file(const char* path) {
  static std::vector<std::shared_ptr<zarn::AudioClip>> played;  // a voice needs its clip alive
  std::string bytes;
  if (!zarn::Audio::Device() || !zarn::Files::ReadAll(path, bytes)) return 0;
  auto clip = zarn::Audio::ClipFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), path);
  if (!clip || !zarn::Audio::EnsureLoaded(*clip)) return 0;
  played.push_back(clip);
  return zarn::Audio::Device()->Play(*clip, 1, false);
}

EMSCRIPTEN_KEEPALIVE int zarn_voice_playing(uint32_t voice) {
  return zarn::Audio::Device() && zarn::Audio::Device()->IsPlaying(voice) ? 1 : 0;
}

// The page's "tap to continue" notice was tapped (inside the gesture's handler, so sound may start).
EMSCRIPTEN_KEEPALIVE void zarn_continue() {
  if (g_app && g_app->paused && g_app->platform.Interruption() == zarn::WebInterruption::None)
    Continue(*g_app);
}

// Lets a run held by ?holdAt go on.
EMSCRIPTEN_KEEPALIVE void zarn_resume() {
  if (g_app) g_app->held = false;
}

// Restarts the frame statistics (a test measures a stretch of play on its own).
EMSCRIPTEN_KEEPALIVE void zarn_reset_frame_stats() {
  if (!g_app) return;
  g_app->ticks = {};
  g_app->intervalTotal = 0;
  g_app->intervals = 0;
}
}

int main() {
  g_app = new WebApp();  // lives as long as the page
  zarn::sdk::DeviceIdentity::SetDeviceModel(zarn::WebPlatform::DeviceModel());
  char* query = emscripten_run_script_string("location.search");
  g_app->options = ParseQuery(query ? query : "");
  // The native harness boots before its first frame; a run on its clock does the same.
  g_app->options.session.bootBeforeFirstFrame = g_app->options.fixedStep;
  zarn::Paths::SetAssetsRoot("/assets");
  zarn::WebStorage::Mount("/data");
  zarn::Paths::SetDataFolder("/data");
  if (!g_app->platform.Open({})) {
    g_app->failed = true;
    EM_ASM({
      Module.zarnFail(
          'This browser cannot show the game: it has no WebGL 2, or its graphics acceleration is ' +
          'turned off. A recent Chrome, Firefox or Safari runs it.');
    });
    return 1;
  }
  g_app->platform.Attach(&g_app->engine, &g_app->input, &g_app->render);
  zarn::StatsOverlay::Of(g_app->engine).SetVisible(g_app->options.stats);
  g_app->render.SetScreenPass(zarn::UiScreenPass());
  emscripten_set_main_loop(&Frame, 0, 0);
  return 0;
}
