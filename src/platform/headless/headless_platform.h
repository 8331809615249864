// The headless platform: no window, no sound card, and the caller drives time. Rendering is either
// off (a null device: nothing drawn, submission still counted) or an offscreen GL context on SDL's
// offscreen driver (EGL on Mesa's software renderer, no X server needed) for screenshots. Audio uses
// SDL's dummy driver, so clips still load and voices still play silently.
#pragma once

#include <memory>

#include "engine/render/render_device.h"
#include "platform/sdl2/sdl_platform.h"

namespace zarn {

class Engine;
class SdlAudioDevice;

struct HeadlessOptions {
  int width = 540;
  int height = 960;
  bool render = true;  ///< offscreen GL; false: null renderer
  bool audio = true;   ///< SDL's dummy audio driver
};

class HeadlessPlatform {
 public:
  HeadlessPlatform();
  ~HeadlessPlatform();
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  /// Never fails: without an offscreen GL context it falls back to the null renderer (logged).
  void Open(const HeadlessOptions& options);
  RenderDevice* Device();
  /// True when frames are really drawn (screenshots possible).
  bool Renders() const { return _renders; }
  /// One frame of `seconds` of game-clock time.
  static void Step(Engine& engine, double seconds);

 private:
  SdlPlatform _sdl;
  NullRenderDevice _null;
  std::unique_ptr<SdlAudioDevice> _audio;
  bool _renders = false;
};

}  // namespace zarn
