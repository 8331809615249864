// zarnball: the desktop and headless runner. The game takes no configuration; the options are the
// harness's (tests, bots, screenshots, benchmarks), listed by `zarnball --help` (runner_options.cpp).
// A harness run without --data-dir gets a fresh scratch data folder, so it never touches the
// player's saves. With no display and no --headless, a short autopilot demo runs and writes a
// screenshot and a report into the data folder (or to --screenshot / --report).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/autopilot.h"
#include "app/autopilot_run.h"
#include "app/game_session.h"
#include "app/recorder_run.h"
#include "app/runner_options.h"
#include "app/screen_pictures.h"
#include "app/stop_signal.h"
#include "app/tap_script.h"
#include "engine/assets/json.h"
#include "engine/assets/paths.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/debug/stats_overlay.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/ui_screen_pass.h"
#include "game/flow/game_controller.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl2/sdl_platform.h"
#include "play/fever/fever.h"
#include "sdk/android/device_identity.h"

namespace {

constexpr double kFrame = 1.0 / 60;

const auto g_processStart = std::chrono::steady_clock::now();

int MsSinceStart() {
  return static_cast<int>(
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart).count());
}

// How long the player looked at nothing: from the start of the process to the first drawn frame;
// `phases` says where the time went.
void ReportFirstFrame(int frame, const std::string& phases = {}) {
  if (frame != 1) return;
  zarn::Log::Info("Runner", "first frame " + std::to_string(MsSinceStart()) + " ms after start" +
                                (phases.empty() ? "" : " (" + phases + ")"));
}

using Args = zarn::RunnerOptions;

// The catalogue's bonus levels (its negative entries); --level accepts no others.
int CatalogueBonusLevels() {
  std::string text;
  if (!zarn::Files::ReadAll(zarn::Paths::Resource("LevelJson/ActualLevelData_C.json"), text)) return 0;
  zarn::Json doc;
  if (!zarn::ParseJson(text, "LevelJson/ActualLevelData_C.json", doc) || !doc.is_object() ||
      !doc.contains("Levels") || !doc["Levels"].is_array())
    return 0;
  int count = 0;
  for (const auto& level : doc["Levels"])
    if (level.is_object() && level.contains("Level") && level["Level"].is_number_integer() &&
        level["Level"].get<int64_t>() < 0)
      ++count;
  return count;
}

// A run ended by SIGTERM or SIGINT: saved, then the shell's convention for a signal's exit status.
int StoppedBy(int sig) {
  const bool saved = zarn::Prefs::Save();
  std::printf("zarnball: stopped by signal %d, %s\n", sig, saved ? "progress saved" : "progress NOT saved");
  return 128 + sig;
}

bool WriteReport(const Args& a, double seconds, const zarn::FrameTimes& times, const zarn::RenderStats& st) {
  if (a.report.empty()) return true;
  // Saving now tells the report whether the run's progress reached the data folder.
  const bool saved = zarn::Prefs::Save();
  if (zarn::Files::WriteAtomic(a.report, zarn::HeadlessReportJson(a.session, seconds, times, st, saved)))
    return true;
  std::fprintf(stderr, "zarnball: cannot write the report %s\n", a.report.c_str());
  return false;
}

zarn::Autopilot::Options BotOptions(const Args& a, float resultDelay) {
  zarn::Autopilot::Options o;
  o.takeContinue = a.takeContinue;
  o.multiplyGems = a.multiplyGems;
  o.resultDelay = resultDelay;
  return o;
}

// --safe-area: the HUD keeps inside it as on a phone with a notch; headless screenshots show the
// notch and the home bar painted over what it leaves out.
std::optional<zarn::ScreenRect> SafeArea(const Args& a) {
  zarn::Vec4 n;
  if (a.safeArea.empty() || !zarn::ParseNormalizedRect(a.safeArea, n)) return std::nullopt;
  return zarn::ScaleNormalizedRect(n, static_cast<float>(a.width), static_cast<float>(a.height));
}

int RunHeadless(const Args& a) {
  zarn::Engine engine;
  zarn::InputSystem input(engine);
  zarn::RenderSystem render(engine);
  zarn::HeadlessPlatform platform;
  zarn::HeadlessOptions options;
  options.width = a.width;
  options.height = a.height;
  // Drawing costs time on a software renderer; without a screenshot nobody would see it.
  options.render = !a.screenshot.empty();
  platform.Open(options);
  render.SetDevice(platform.Device());
  zarn::StatsOverlay::Of(engine).SetVisible(a.stats);
  render.SetScreenPass(zarn::UiScreenPass());
  const std::optional<zarn::ScreenRect> safe = SafeArea(a);
  if (safe) zarn::Screen::SetSafeArea(*safe);
  zarn::GameSession session(engine);
  if (!session.Start(a.session)) return 1;

  int frames = a.frames > 0 ? a.frames : (a.seconds > 0 ? static_cast<int>(a.seconds / kFrame + 0.5) : 60);
  int shotFrame =
      a.screenshotAt >= 0 ? std::clamp(static_cast<int>(a.screenshotAt / kFrame + 0.5), 1, frames) : frames;
  zarn::TapScript taps(a.tapAt, {a.width * 0.5f, a.height * 0.3f});
  const int feverFrame = a.feverAt >= 0 ? std::max(1, static_cast<int>(a.feverAt / kFrame + 0.5)) : 0;
  std::unique_ptr<zarn::Autopilot> bot;
  if (a.autopilot) bot = std::make_unique<zarn::Autopilot>(input, BotOptions(a, 0));
  zarn::FrameTimes times;
  int f = 1;
  for (; f <= frames && !engine.QuitRequested() && !zarn::StopSignal(); ++f) {
    taps.Feed(input, (f - 1) * kFrame);
    if (bot) bot->BeforeFrame(static_cast<float>(kFrame));
    if (f == shotFrame && !a.screenshot.empty()) render.RequestScreenshot(a.screenshot);
    if (f == feverFrame) {
      if (zarn::Fever* fever = engine.FindObjectOfType<zarn::Fever>())
        fever->StartFever();
      else
        std::fprintf(stderr, "zarnball: --fever-at: this scene has no fever\n");
    }
    auto start = std::chrono::steady_clock::now();
    zarn::HeadlessPlatform::Step(engine, kFrame);
    ReportFirstFrame(f);
    times.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  const zarn::RenderStats& st = render.Stats();
  const bool shotFailed = !a.screenshot.empty() && render.ScreenshotsWritten() == 0;
  if (zarn::Picture shot; safe && !shotFailed && zarn::LoadPicture(a.screenshot, shot)) {
    zarn::PaintInsets(shot, *safe);
    zarn::SavePicture(a.screenshot, shot);
  }
  std::printf("zarnball: headless, %d frames of %s, %.3f ms a frame, %d draw calls, %d instances%s\n",
              times.frames, a.session.scene.c_str(), times.frames ? times.totalMs / times.frames : 0.0,
              st.drawCalls, st.instances,
              a.screenshot.empty() ? ""
              : !shotFailed        ? ", screenshot written"
                                   : "");
  if (shotFailed)
    std::fprintf(stderr, "zarnball: no screenshot written to %s (%s)\n", a.screenshot.c_str(),
                 platform.Renders() ? "the write failed, see the log" : "no GL");
  if (!WriteReport(a, times.frames * kFrame, times, st)) return 1;
  if (int sig = zarn::StopSignal()) return StoppedBy(sig);
  return shotFailed ? 1 : 0;
}

int RunWindow(const Args& a) {
  zarn::Engine engine;
  zarn::InputSystem input(engine);
  zarn::RenderSystem render(engine);
  zarn::SdlPlatform platform;
  zarn::SdlPlatformOptions options;
  options.width = a.width;
  options.height = a.height;
  options.finishLater = true;  // the splash first, then the sound card and the scene's shaders
  const int beforeOpen = MsSinceStart();
  if (!platform.Open(options)) {
    std::puts("zarnball: cannot open a GL window, running an autopilot demo headless");
    return -1;
  }
  const int opened = MsSinceStart();
  render.SetDevice(platform.Device());
  if (std::optional<zarn::ScreenRect> safe = SafeArea(a)) zarn::Screen::SetSafeArea(*safe);
  zarn::StatsOverlay::Of(engine).SetVisible(a.stats);
  render.SetScreenPass(zarn::UiScreenPass());
  zarn::GameSession session(engine);
  if (!session.Start(a.session)) return 1;
  std::string phases = "process " + std::to_string(beforeOpen) + " ms, " + platform.StartupPhases() +
                       ", session " + std::to_string(MsSinceStart() - opened) + " ms";
  int frames = a.frames > 0 ? a.frames : (a.seconds > 0 ? static_cast<int>(a.seconds * 60) : 0);
  std::unique_ptr<zarn::Autopilot> bot;
  // Someone watches a window: the bot lingers on each result screen as a player reads it.
  if (a.autopilot) bot = std::make_unique<zarn::Autopilot>(input, BotOptions(a, 1.5f));
  double last = zarn::SdlPlatform::Seconds();
  for (int f = 1; frames <= 0 || f <= frames; ++f) {
    if (!platform.PumpEvents(engine, &input) || engine.QuitRequested() || zarn::StopSignal()) break;
    double now = zarn::SdlPlatform::Seconds();
    if (bot) bot->BeforeFrame(static_cast<float>(std::min(now - last, 0.1)));
    if (f == frames && !a.screenshot.empty()) render.RequestScreenshot(a.screenshot);
    const int beforeTick = MsSinceStart();
    engine.Tick(now - last);
    last = now;
    if (zarn::Input::GetKeyDown(zarn::KeyCode::Escape)) break;
    const int beforePresent = MsSinceStart();
    platform.Present();
    if (f == 1) {
      phases += ", first tick " + std::to_string(beforePresent - beforeTick) + " ms (drawing " +
                std::to_string(static_cast<int>(render.Stats().submitMs)) + " ms), swap " +
                std::to_string(MsSinceStart() - beforePresent) + " ms";
      ReportFirstFrame(f, phases);
      platform.FinishStart();
    }
    // Vsync paces the loop where the driver honours it; the target frame rate caps it otherwise.
    int fps = zarn::Time::TargetFrameRate();
    double spent = zarn::SdlPlatform::Seconds() - now;
    if (fps > 0 && spent < 1.0 / fps)
      std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / fps - spent));
  }
  if (int sig = zarn::StopSignal()) return StoppedBy(sig);
  if (!a.screenshot.empty() && render.ScreenshotsWritten() == 0) {
    std::fprintf(stderr, "zarnball: no screenshot written to %s (see the log)\n", a.screenshot.c_str());
    return 1;
  }
  return 0;
}

zarn::AutopilotRunOptions LevelRunOptions(const Args& a) {
  zarn::AutopilotRunOptions o;
  o.levels = a.levels;
  o.session = a.session;
  o.report = a.report;
  o.timeout = a.timeout;
  o.width = a.width;
  o.height = a.height;
  o.screenshot = a.screenshot;
  o.screenshotAt = a.screenshotAt;
  o.takeContinue = a.takeContinue;
  o.multiplyGems = a.multiplyGems;
  const bool stats = a.stats;
  o.setUpRender = [stats](zarn::RenderSystem& render) {
    zarn::StatsOverlay::Of(zarn::Engine::Get()).SetVisible(stats);
    render.SetScreenPass(zarn::UiScreenPass());
  };
  return o;
}

// What `zarnball` shows where there is no display: the bot plays a little of the current level (or
// --level) headless, and the screenshot and report say how it went.
int RunDemo(Args a) {
  if (!a.session.dataDir.empty()) zarn::Paths::SetDataFolder(a.session.dataDir);
  const std::string folder = zarn::Paths::Data("autopilot-demo");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "zarnball: cannot make %s for the demo: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  if (a.screenshot.empty()) a.screenshot = folder + "/screenshot.png";
  if (a.report.empty()) a.report = folder + "/report.json";
  if (a.screenshotAt < 0) a.screenshotAt = 6;
  if (!a.haveLevels) {
    // The saved level, as the game itself would open; read before the session opens the store.
    if (!a.session.level) {
      zarn::Prefs::Open(zarn::Paths::Data("prefs.json"));
      a.session.level = zarn::Prefs::GetInt(zarn::GameController::LevelPrefKey, 0);
    }
    a.levels = {*a.session.level};
  }
  a.timeout = a.seconds > 0 ? a.seconds : 20;
  std::printf("zarnball: autopilot demo of level %d, screenshot %s, report %s\n", a.levels.front(),
              a.screenshot.c_str(), a.report.c_str());
  return zarn::RunAutopilotLevels(LevelRunOptions(a));
}

}  // namespace

int main(int argc, char** argv) {
  zarn::InstallStopSignals();
  zarn::sdk::DeviceIdentity::SetDeviceModel(zarn::SdlPlatform::DeviceModel());
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  std::string error;
  std::optional<Args> parsed = zarn::ParseRunnerOptions(words, {CatalogueBonusLevels()}, &error);
  if (!parsed) {
    std::fprintf(stderr, "zarnball: %s\n", error.c_str());
    return 2;
  }
  Args& a = *parsed;
  if (zarn::Vec4 unused; !a.safeArea.empty() && !zarn::ParseNormalizedRect(a.safeArea, unused)) {
    std::fprintf(stderr,
                 "zarnball: --safe-area \"%s\" is not 'notch' or x,y,w,h as fractions of the screen\n",
                 a.safeArea.c_str());
    return 2;
  }
  if (!a.recorder.record.empty() && !a.recorder.replay.empty()) {
    std::fprintf(stderr, "zarnball: --record and --replay do not go together\n");
    return 2;
  }
  if (a.help) {
    std::fputs(zarn::RunnerUsage().c_str(), stdout);
    return 0;
  }
  if (a.harness && a.session.dataDir.empty()) {
    std::string why;
    a.session.dataDir = zarn::Files::MakeScratchFolder("zarnball-run-", &why);
    if (a.session.dataDir.empty()) {
      std::fprintf(stderr, "zarnball: cannot make a scratch data folder: %s\n", why.c_str());
      return 1;
    }
    std::printf("zarnball: a harness run, so a scratch data folder: %s (--data-dir to choose one)\n",
                a.session.dataDir.c_str());
  }
  // Harness runs start in the game, through the boot scene with a test consent answer.
  a.session.bootBeforeFirstFrame = a.harness && a.session.consentAnswer != zarn::ConsentAnswer::Wait;
  a.session.stopRequested = [] { return zarn::StopSignal() != 0; };
  a.recorder.headless = a.headless;
  a.recorder.dataDir = a.session.dataDir;
  if (!a.recorder.replay.empty()) {
    a.recorder.setUpRender = [](zarn::RenderSystem& render) { render.SetScreenPass(zarn::UiScreenPass()); };
    return zarn::RunReplay(a.recorder);
  }
  if (!a.recorder.record.empty()) zarn::StartRecording(a.recorder);
  if (a.haveLevels) return zarn::RunAutopilotLevels(LevelRunOptions(a));
  if (!a.headless) {
    std::string why;
    if (zarn::SdlPlatform::DisplayAvailable(why)) {
      // A person at the window closes the ads; the autopilot could not, so they close by themselves.
      a.session.playerClosesAds = !a.autopilot;
      int rc = RunWindow(a);
      if (rc >= 0) return rc;
      a.session.playerClosesAds = false;
      return RunDemo(a);
    }
    std::printf("zarnball: no display available (%s), running an autopilot demo headless\n", why.c_str());
    return RunDemo(a);
  }
  return RunHeadless(a);
}
