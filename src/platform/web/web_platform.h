// The browser platform over Emscripten's HTML5 API: a WebGL 2 context on the page's canvas (the
// renderer's GLES 3.0 subset runs on it unchanged), the canvas sized to its CSS box times a render
// scale (the device pixel ratio, capped and lowered while frames run long), mouse (finger 0), touch
// (fingers 1 and up) and keys turned into engine input, page visibility as pause and focus, and the
// Web Audio device, which starts after the first gesture because browsers refuse sound before one.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/core/math.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/render_device.h"
#include "platform/web/render_scale.h"

namespace zarn {

class Engine;
class InputSystem;
class RenderSystem;
class GlRenderDevice;
class WebAudioDevice;

/// What keeps the game from being played right now.
enum class WebInterruption { None, ContextLost, Turned };

struct WebPlatformOptions {
  const char* canvas = "#canvas";  ///< CSS selector of the canvas element
  bool audio = true;
};

class WebPlatform {
 public:
  WebPlatform();
  ~WebPlatform();
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  /// Creates the WebGL 2 context and the devices and registers the page's event handlers; false
  /// (logged) when the browser has no WebGL 2.
  bool Open(const WebPlatformOptions& options);
  /// Events arrive between frames; they go to `input` and `engine` as they come. `render` draws
  /// with Device(); while the browser has taken the WebGL context away (phones do, under memory
  /// pressure) it draws with a null device, and gets a new GL device once the context is back.
  void Attach(Engine* engine, InputSystem* input, RenderSystem* render);
  RenderDevice* Device() const;
  bool HasAudio() const { return _audio != nullptr; }
  /// While the WebGL context is lost, or a phone is held sideways, there is nothing to play on.
  WebInterruption Interruption() const;
  /// True once after the page was hidden, lost its context or was turned sideways: the game should
  /// stop there, whatever it was doing.
  bool TakeInterrupted() { return std::exchange(_interrupted, false); }
  /// True once after the picture needs drawing again although the game stands still (context back,
  /// canvas resized).
  bool TakeRedraw() { return std::exchange(_redraw, false); }
  /// Lifts every finger and the mouse without a tap (the game stops under them).
  void CancelTouches();
  void SetAudioPaused(bool paused);
  /// The time since the last animation frame: long ones lower the drawn pixels per CSS pixel, quick
  /// ones bring them back (RenderScale).
  void FrameInterval(double ms);
  float RenderScaleNow() const { return _scale.Scale(); }
  /// Seconds since an arbitrary start (performance.now()).
  static double Seconds();
  /// The browser's user agent, which names the browser, the system and often the device.
  static std::string DeviceModel();

 private:
  friend struct WebEvents;  // the page's event handlers, in the .cpp
  void UpdateCanvasSize();
  bool CreateDevice();
  Vec2 ToPixels(double cssX, double cssY) const;
  void Gesture();
  int FingerSlot(long id, bool create);

  std::string _canvas;
  int _context = 0;
  gl::Api _gl;
  std::unique_ptr<GlRenderDevice> _device;
  std::unique_ptr<WebAudioDevice> _audio;
  Engine* _engine = nullptr;
  InputSystem* _input = nullptr;
  RenderSystem* _render = nullptr;
  mutable NullRenderDevice _null;  // drawn with while the context is lost
  RenderScale _scale;
  bool _hidden = false;
  bool _contextLost = false;
  bool _turned = false;
  bool _interrupted = false;
  bool _redraw = false;
  bool _mouseDown = false;
  static constexpr int kFingers = 10;
  long _fingerIds[kFingers] = {};
  bool _fingerUsed[kFingers] = {};
};

}  // namespace zarn
