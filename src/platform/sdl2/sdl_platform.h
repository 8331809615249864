// The SDL2 desktop platform: a resizable window with an OpenGL 3.3 core context (or an OpenGL ES 3.0
// one where core is refused), or the same context with no visible window on SDL's offscreen driver.
// It turns SDL events into engine input (the mouse is finger 0, touch fingers are 1 and up), screen
// size changes, focus and pause notifications, and installs the GL render device and audio device.
#pragma once

#include <memory>
#include <string>

#include "engine/render/gl/gl_api.h"

struct SDL_Window;

namespace zarn {

class Engine;
class InputSystem;
class RenderDevice;
class GlRenderDevice;
class SdlAudioDevice;

struct SdlPlatformOptions {
  int width = 540;
  int height = 960;
  const char* title = "Zarn Ball";
  bool offscreen = false;  ///< no visible window (SDL_VIDEODRIVER=offscreen, EGL on Mesa)
  bool vsync = true;
  bool audio = true;
  bool dummyAudio = false;  ///< use SDL's dummy audio driver even when a sound card exists
  /// Leave the audio device and the scene's shaders to FinishStart, so a first frame (a splash) can
  /// be shown before them.
  bool finishLater = false;
};

class SdlPlatform {
 public:
  SdlPlatform();
  ~SdlPlatform();
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  /// Whether a real display can be opened; `why` names the reason when not.
  static bool DisplayAvailable(std::string& why);

  /// Opens the window (or offscreen target), GL and audio; false (logged) when GL is unavailable.
  bool Open(const SdlPlatformOptions& options);
  /// With `finishLater`: opens the audio device and compiles the scene's shaders (once; call it after
  /// the first frame is shown). Otherwise nothing.
  void FinishStart();
  void Close();
  /// Drains SDL's event queue into `input` and `engine`; false once the user asked to quit.
  bool PumpEvents(Engine& engine, InputSystem* input);
  /// Shows the frame the renderer finished (swaps buffers).
  void Present();

  RenderDevice* Device() const;
  bool HasAudio() const { return _audio != nullptr; }
  bool IsOffscreen() const { return _offscreen; }
  /// What Open spent its time on ("video 12 ms, window and context 80 ms, ..."), for the start-up log.
  const std::string& StartupPhases() const { return _startup; }
  /// Seconds since an arbitrary start, from SDL's high-resolution counter.
  static double Seconds();
  /// The device as SDL sees it: operating system, processor architecture and cores ("Linux x86_64, 8 cores").
  static std::string DeviceModel();

 private:
  bool CreateContext(const SdlPlatformOptions& options, bool es);
  void UpdateScreenSize();
  int FingerSlot(long long sdlFingerId, bool create);

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  gl::Api _gl;
  std::unique_ptr<GlRenderDevice> _device;
  std::unique_ptr<SdlAudioDevice> _audio;
  bool _offscreen = false;
  bool _videoInit = false;
  bool _minimized = false;
  float _dpi = 160;
  std::string _startup;
  bool _audioPending = false, _dummyAudio = false;
  static constexpr int kFingers = 10;
  long long _fingerIds[kFingers] = {};
  bool _fingerUsed[kFingers] = {};
};

}  // namespace zarn
