// zarnball: the desktop and headless runner.
//   zarnball                      a window (540x960); headless when there is no display
//   zarnball --headless           no window, no sound card; the runner drives time (1/60 s a frame)
//   --scene NAME                  Scenes/NAME.json (default RenderTest)
//   --frames N                    stop after N frames (headless default 60; window: run until closed)
//   --screenshot FILE             write frame N (the last one) as a PNG
//   --width W --height H          frame size in pixels
//   --stats                       start with the stats overlay shown (F3 toggles it)
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_renderer.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl2/sdl_platform.h"

namespace {

struct Args {
  bool headless = false;
  std::string scene = "RenderTest";
  int frames = -1;
  std::string screenshot;
  int width = 540, height = 960;
  bool stats = false;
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
      a.scene = next();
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
    else {
      std::fprintf(stderr, "zarnball: unknown argument %s\n", s.c_str());
      a.ok = false;
    }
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

bool LoadScene(const std::string& name) {
  zarn::Scene* scene = zarn::SceneManager::LoadScene(name);
  if (!scene) return false;
  zarn::SceneManager::SetActiveScene(scene);
  return true;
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
  if (!LoadScene(a.scene)) return 1;
  int frames = a.frames > 0 ? a.frames : 60;
  for (int f = 1; f <= frames && !engine.QuitRequested(); ++f) {
    if (f == frames && !a.screenshot.empty()) render.RequestScreenshot(a.screenshot);
    zarn::HeadlessPlatform::Step(engine, 1.0 / 60);
  }
  const zarn::RenderStats& st = render.Stats();
  std::printf(
      "zarnball: headless, %d frames of %s, %d draw calls, %d instances, %d triangles%s\n", frames,
      a.scene.c_str(), st.drawCalls, st.instances, st.triangles,
      a.screenshot.empty() ? "" : (platform.Renders() ? ", screenshot written" : ", no screenshot (no GL)"));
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
    std::puts("zarnball: cannot open a GL window, running headless");
    return -1;
  }
  render.SetDevice(platform.Device());
  render.SetOverlayVisible(a.stats);
  render.SetScreenPass(UiPass());
  if (!LoadScene(a.scene)) return 1;
  double last = zarn::SdlPlatform::Seconds();
  for (int f = 1; a.frames <= 0 || f <= a.frames; ++f) {
    if (!platform.PumpEvents(engine, &input) || engine.QuitRequested()) break;
    double now = zarn::SdlPlatform::Seconds();
    if (f == a.frames && !a.screenshot.empty()) render.RequestScreenshot(a.screenshot);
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

}  // namespace

int main(int argc, char** argv) {
  Args a = Parse(argc, argv);
  if (!a.ok) return 2;
  if (!a.headless) {
    std::string why;
    if (zarn::SdlPlatform::DisplayAvailable(why)) {
      int rc = RunWindow(a);
      if (rc >= 0) return rc;
    } else {
      std::printf("zarnball: no display available (%s), running headless\n", why.c_str());
    }
  }
  return RunHeadless(a);
}
