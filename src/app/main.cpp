// zarnball: the desktop and headless runner. The game takes no configuration; these options are the
// harness's (tests, bots, screenshots, benchmarks).
//   zarnball                      a window (540x960); headless when there is no display
//   zarnball --headless           no window, no sound card; the runner drives time (1/60 s a frame)
//   --scene NAME                  Scenes/NAME.json (default Game)
//   --frames N | --seconds S      stop after N frames or S seconds (headless default 60 frames;
//                                 window: run until closed)
//   --level N                     start at level N (stored before the scene loads; a bonus level too)
//   --data-dir DIR                prefs, level files and logs go to DIR (default: the user's data folder)
//   --tap-at S                    a synthetic touch at S seconds (repeatable)
//   --screenshot FILE             write a frame as a PNG: the last one, or the one at --screenshot-at S
//   --report FILE                 headless: a JSON report (state, level, ball Z, frame statistics)
//   --seed N                      seed the shared random generator
//   --width W --height H          frame size in pixels
//   --stats                       start with the stats overlay shown (F3 toggles it)
//   --autopilot                   the bot plays through touches: in a window the current level for a
//                                 person to watch; headless for --frames/--seconds
//   --levels LIST                 with --autopilot: play each level of LIST from a fresh start and
//                                 report per level (LIST: "0-19,-1,-2"; ranges a-b with a <= b,
//                                 negatives too: "-3--1"); implies --headless
//   --timeout S                   with --levels: game seconds a level may run (default 120)
//   --record FILE                 record every run of this invocation (app/recorder_run.h)
//   --replay FILE [--replay-repeat N]  replay a recording, checking each step's state hash
// With no display and no --headless, a short autopilot demo runs and writes a screenshot and a
// report into the data folder (or to --screenshot / --report).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/autopilot.h"
#include "app/autopilot_run.h"
#include "app/game_session.h"
#include "app/level_list.h"
#include "app/recorder_run.h"
#include "engine/assets/paths.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_renderer.h"
#include "game/flow/game_controller.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl2/sdl_platform.h"

namespace {

constexpr double kFrame = 1.0 / 60;

constexpr const char* kUsage =
    "usage: zarnball [--headless] [--scene NAME] [--frames N | --seconds S] [--level N] [--data-dir DIR]\n"
    "                [--tap-at S]... [--screenshot FILE [--screenshot-at S]] [--report FILE] [--seed N]\n"
    "                [--width W --height H] [--stats] [--autopilot [--levels LIST [--timeout S]]]\n"
    "                [--record FILE | --replay FILE [--replay-repeat N]]\n";

struct Args {
  bool headless = false;
  zarn::SessionOptions session;
  int frames = -1;
  double seconds = -1;
  std::vector<double> tapAt;
  std::string screenshot;
  double screenshotAt = -1;
  std::string report;
  int width = 540, height = 960;
  bool stats = false;
  bool autopilot = false;
  std::vector<int> levels;
  bool haveLevels = false;
  double timeout = 120;
  bool help = false;
  bool ok = true;
};

Args Parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zarnball: %s needs a value\n", s.c_str());
        a.ok = false;
        return "";
      }
      return argv[++i];
    };
    if (s == "--headless")
      a.headless = true;
    else if (s == "--scene")
      a.session.scene = next();
    else if (s == "--frames")
      a.frames = std::atoi(next());
    else if (s == "--screenshot")
      a.screenshot = next();
    else if (s == "--width")
      a.width = std::atoi(next());
    else if (s == "--height")
      a.height = std::atoi(next());
    else if (s == "--stats")
      a.stats = true;
    else if (s == "--seconds")
      a.seconds = std::atof(next());
    else if (s == "--level")
      a.session.level = std::atoi(next());
    else if (s == "--data-dir")
      a.session.dataDir = next();
    else if (s == "--tap-at")
      a.tapAt.push_back(std::atof(next()));
    else if (s == "--screenshot-at")
      a.screenshotAt = std::atof(next());
    else if (s == "--report")
      a.report = next();
    else if (s == "--seed")
      a.session.seed = static_cast<uint32_t>(std::strtoul(next(), nullptr, 10));
    else if (s == "--autopilot")
      a.autopilot = true;
    else if (s == "--levels") {
      std::string error;
      const char* text = next();
      if (auto levels = zarn::ParseLevelList(text, &error)) {
        a.levels = std::move(*levels);
        a.haveLevels = true;
      } else if (a.ok) {
        std::fprintf(stderr, "zarnball: --levels %s: %s\n", text, error.c_str());
        a.ok = false;
      }
    } else if (s == "--timeout")
      a.timeout = std::atof(next());
    else if (s == "--help" || s == "-h")
      a.help = true;
    else {
      std::fprintf(stderr, "zarnball: unknown argument %s\n", s.c_str());
      a.ok = false;
    }
  }
  if (a.haveLevels && !a.autopilot) {
    std::fprintf(stderr, "zarnball: --levels needs --autopilot\n");
    a.ok = false;
  }
  if (a.timeout <= 0) {
    std::fprintf(stderr, "zarnball: --timeout must be positive\n");
    a.ok = false;
  }
  if (a.width <= 0 || a.height <= 0) {
    std::fprintf(stderr, "zarnball: --width and --height must be positive\n");
    a.ok = false;
  }
  return a;
}

// The UI canvas's draw list goes to the renderer as its screen pass. The vertex layouts match, so
// vertices pass through as bytes for the GPU; the few batches are copied.
static_assert(sizeof(zarn::UiVertex) == sizeof(zarn::ScreenVertex) &&
              offsetof(zarn::UiVertex, u) == offsetof(zarn::ScreenVertex, u) &&
              offsetof(zarn::UiVertex, color) == offsetof(zarn::ScreenVertex, color));

class UiPass {
 public:
  zarn::ScreenGeometry operator()() {
    zarn::UiRenderer::Build(_list);
    _batches.clear();
    for (const zarn::UiBatch& b : _list.batches) _batches.push_back({b.texture, b.firstIndex, b.indexCount});
    return {reinterpret_cast<const zarn::ScreenVertex*>(_list.vertices.data()),
            _list.vertices.size(),
            _list.indices.data(),
            _list.indices.size(),
            _batches.data(),
            _batches.size()};
  }

 private:
  zarn::UiDrawList _list;
  std::vector<zarn::ScreenBatch> _batches;
};

// Synthetic touches of --tap-at: finger 0 goes down at its time and lifts 0.1 s later.
class TapScript {
 public:
  TapScript(std::vector<double> times, zarn::Vec2 at) : _times(std::move(times)), _at(at) {}
  void Feed(zarn::InputSystem& input, double now) {
    for (double t : _times) {
      if (now >= t && now - t < kFrame / 2 + 1e-9) input.FingerDown(0, _at);
      if (now >= t + 0.1 && now - t - 0.1 < kFrame / 2 + 1e-9) input.FingerUp(0, _at);
    }
  }

 private:
  std::vector<double> _times;
  zarn::Vec2 _at;
};

bool WriteReport(const Args& a, double seconds, const zarn::FrameTimes& times, const zarn::RenderStats& st) {
  if (a.report.empty()) return true;
  if (zarn::Files::WriteAtomic(a.report, zarn::HeadlessReportJson(a.session, seconds, times, st)))
    return true;
  std::fprintf(stderr, "zarnball: cannot write the report %s\n", a.report.c_str());
  return false;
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
  render.SetOverlayVisible(a.stats);
  render.SetScreenPass(UiPass());
  zarn::GameSession session(engine);
  if (!session.Start(a.session)) return 1;

  int frames = a.frames > 0 ? a.frames : (a.seconds > 0 ? static_cast<int>(a.seconds / kFrame + 0.5) : 60);
  int shotFrame =
      a.screenshotAt >= 0 ? std::clamp(static_cast<int>(a.screenshotAt / kFrame + 0.5), 1, frames) : frames;
  TapScript taps(a.tapAt, {a.width * 0.5f, a.height * 0.3f});
  std::unique_ptr<zarn::Autopilot> bot;
  if (a.autopilot) bot = std::make_unique<zarn::Autopilot>(input);
  zarn::FrameTimes times;
  int f = 1;
  for (; f <= frames && !engine.QuitRequested(); ++f) {
    taps.Feed(input, (f - 1) * kFrame);
    if (bot) bot->BeforeFrame(static_cast<float>(kFrame));
    if (f == shotFrame && !a.screenshot.empty()) render.RequestScreenshot(a.screenshot);
    auto start = std::chrono::steady_clock::now();
    zarn::HeadlessPlatform::Step(engine, kFrame);
    times.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  const zarn::RenderStats& st = render.Stats();
  std::printf(
      "zarnball: headless, %d frames of %s, %.3f ms a frame, %d draw calls, %d instances%s\n", times.frames,
      a.session.scene.c_str(), times.frames ? times.totalMs / times.frames : 0.0, st.drawCalls, st.instances,
      a.screenshot.empty() ? "" : (platform.Renders() ? ", screenshot written" : ", no screenshot (no GL)"));
  if (!WriteReport(a, times.frames * kFrame, times, st)) return 1;
  return !a.screenshot.empty() && !platform.Renders() ? 1 : 0;
}

int RunWindow(const Args& a) {
  zarn::Engine engine;
  zarn::InputSystem input(engine);
  zarn::RenderSystem render(engine);
  zarn::SdlPlatform platform;
  zarn::SdlPlatformOptions options;
  options.width = a.width;
  options.height = a.height;
  if (!platform.Open(options)) {
    std::puts("zarnball: cannot open a GL window, running an autopilot demo headless");
    return -1;
  }
  render.SetDevice(platform.Device());
  render.SetOverlayVisible(a.stats);
  render.SetScreenPass(UiPass());
  zarn::GameSession session(engine);
  if (!session.Start(a.session)) return 1;
  int frames = a.frames > 0 ? a.frames : (a.seconds > 0 ? static_cast<int>(a.seconds * 60) : 0);
  std::unique_ptr<zarn::Autopilot> bot;
  if (a.autopilot) bot = std::make_unique<zarn::Autopilot>(input);
  double last = zarn::SdlPlatform::Seconds();
  for (int f = 1; frames <= 0 || f <= frames; ++f) {
    if (!platform.PumpEvents(engine, &input) || engine.QuitRequested()) break;
    double now = zarn::SdlPlatform::Seconds();
    if (bot) bot->BeforeFrame(static_cast<float>(std::min(now - last, 0.1)));
    if (f == frames && !a.screenshot.empty()) render.RequestScreenshot(a.screenshot);
    engine.Tick(now - last);
    last = now;
    if (zarn::Input::GetKeyDown(zarn::KeyCode::Escape)) break;
    platform.Present();
    // Vsync paces the loop where the driver honours it; the target frame rate caps it otherwise.
    int fps = zarn::Time::TargetFrameRate();
    double spent = zarn::SdlPlatform::Seconds() - now;
    if (fps > 0 && spent < 1.0 / fps)
      std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / fps - spent));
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
  const bool stats = a.stats;
  o.setUpRender = [stats](zarn::RenderSystem& render) {
    render.SetOverlayVisible(stats);
    render.SetScreenPass(UiPass());
  };
  return o;
}

// What `zarnball` shows where there is no display: the bot plays a little of the current level (or
// --level) headless, and the screenshot and report say how it went.
int RunDemo(Args a) {
  if (!a.session.dataDir.empty()) zarn::Paths::SetDataFolder(a.session.dataDir);
  const std::string folder = zarn::Paths::Data("autopilot-demo");
  std::filesystem::create_directories(folder);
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
  zarn::RunAutopilotLevels(LevelRunOptions(a));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zarn::RecorderArgs recorder;
  if (std::string error; !zarn::TakeRecorderArgs(argc, argv, recorder, error)) {
    std::fprintf(stderr, "zarnball: %s\n", error.c_str());
    return 2;
  }
  if (!recorder.replay.empty()) {
    recorder.setUpRender = [](zarn::RenderSystem& render) { render.SetScreenPass(UiPass()); };
    return zarn::RunReplay(recorder);
  }
  if (!recorder.record.empty()) zarn::StartRecording(recorder);
  Args a = Parse(argc, argv);
  if (!a.ok) return 2;
  if (a.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (a.haveLevels) return zarn::RunAutopilotLevels(LevelRunOptions(a));
  if (!a.headless) {
    std::string why;
    if (zarn::SdlPlatform::DisplayAvailable(why)) {
      int rc = RunWindow(a);
      if (rc >= 0) return rc;
      return RunDemo(a);
    }
    std::printf("zarnball: no display available (%s), running an autopilot demo headless\n", why.c_str());
    return RunDemo(a);
  }
  return RunHeadless(a);
}
