/*
 * Brings up an SDL window with a GL context, builds the render device and audio on it, and
 * translates SDL events for the engine. Open works in stages that each need the one before: video,
 * window and context, GL functions, render device, screen size. Scene shaders and audio come last,
 * either within Open or when the caller runs FinishStart. Once video has started, a failing stage
 * unwinds through Close, which the destructor also calls. While running, PumpEvents feeds input
 * and pause changes to the engine, and Present shows the finished frame.
 */
#include "platform/sdl2/sdl_platform.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/gl/gl_render_device.h"
#include "engine/render/screen.h"
#include "platform/sdl2/sdl_audio_device.h"

namespace zarn {
namespace {

// Letters, digits and function keys map by their offset in the range, so KeyCode must list them
// consecutively: SDLK_c becomes KeyCode::A + 2. Other keys need their own case, or they come out
// as None.
KeyCode MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_BACKQUOTE:
      return KeyCode::BackQuote;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    default:
      return KeyCode::None;
  }
}

void* GetProc(const char* name) { return SDL_GL_GetProcAddress(name); }

// DisplayAvailable's video start, kept for the window that usually follows.
bool g_probeHeld = false;

// GL drivers keep allocations for the life of the process and are unloaded at exit, which leaves
// leak reports with frames in "<unknown module>". Pinning every library loaded so far keeps them
// mapped, so tests/lsan.supp can name the driver libraries.
void PinLoadedLibraries() {
#if defined(__SANITIZE_ADDRESS__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // The main program is reported with an empty name and is skipped. RTLD_NOLOAD opens only
        // what is already mapped, and RTLD_NODELETE then keeps it mapped for good.
        if (info->dlpi_name && info->dlpi_name[0])
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

}  // namespace

// Defined here, where GlRenderDevice and SdlAudioDevice are complete types, because the unique_ptr
// members cannot delete the types the header only declares.
SdlPlatform::SdlPlatform() = default;
SdlPlatform::~SdlPlatform() { Close(); }

bool SdlPlatform::DisplayAvailable(std::string& why) {
#if defined(__linux__)
  // Without either variable SDL would probe X11 and Wayland only to fail noisily.
  if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
#endif
  // SDL counts subsystem starts, so a successful one needs exactly one matching quit: further down
  // when the start is not kept, otherwise in Close.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // The offscreen and dummy drivers start without any screen, so a successful start alone does not
  // prove that there is a display.
  bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
  if (!real) why = std::string("the video driver is ") + (driver ? driver : "none");
  // A display that answers stays connected for the window that follows: starting SDL's video again
  // costs as much as the probe (tens of milliseconds on X11). The next Close lets it go.
  if (!real || g_probeHeld)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  else
    g_probeHeld = true;
  return real;
}

bool SdlPlatform::CreateContext(const SdlPlatformOptions& o, bool es) {
  // Clears what an earlier attempt asked for, so the ES try does not inherit the core request. SDL
  // reads the attributes when it creates the window and context, so they must all be set before
  // that.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A shown window is drawn into directly (depth for the scene, stencil for the hole); an offscreen
  // context draws into the device's own framebuffer and needs neither.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, o.offscreen ? 0 : 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, o.offscreen ? 0 : 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                 (o.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  _window =
      SDL_CreateWindow(o.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!_window) return false;
  _context = SDL_GL_CreateContext(_window);
  if (!_context) {
    // The window goes too, leaving both members null, so that a second attempt can create a window
    // with its own attributes.
    SDL_DestroyWindow(_window);
    _window = nullptr;
    return false;
  }
  return true;
}

bool SdlPlatform::Open(const SdlPlatformOptions& o) {
  const double t0 = Seconds();
  // Appends the time since the previous lap, not since the start, as last moves on with each call.
  // Adding 0.5 rounds to the nearest millisecond: 12.6 becomes 13.
  auto lap = [&, last = t0](const char* what) mutable {
    const double now = Seconds();
    _startup += std::string(_startup.empty() ? "" : ", ") + what + " " +
                std::to_string(static_cast<int>((now - last) * 1000 + 0.5)) + " ms";
    last = now;
  };
  _startup.clear();
  _offscreen = o.offscreen;
  // SDL chooses its video driver when video starts, so the variable must be set before
  // SDL_InitSubSystem.
  if (o.offscreen) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Stops SDL from copying touches into mouse events and the reverse. Otherwise one touch would
  // arrive twice, as its own finger and as finger 0.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error("Platform", std::string("cannot start SDL video: ") + SDL_GetError());
    return false;
  }
  // Set only after a successful start, so that Close quits exactly what was started.
  _videoInit = true;
  lap("video");
  bool es = false;
  if (!CreateContext(o, false)) {
    // Copied now because the second attempt can overwrite SDL's error text, and the log line
    // reports both reasons.
    std::string why = SDL_GetError();
    es = true;
    if (!CreateContext(o, true)) {
      Log::Error("Platform",
                 "no OpenGL 3.3 core (" + why + ") or OpenGL ES 3.0 (" + SDL_GetError() + ") context");
      Close();
      return false;
    }
  }
  // Loading the GL functions, setting the swap interval and creating the device all act on the
  // current context.
  SDL_GL_MakeCurrent(_window, _context);
  lap("window and context");
  PinLoadedLibraries();
  SDL_GL_SetSwapInterval(o.vsync && !o.offscreen ? 1 : 0);
  if (!_gl.Load(&GetProc)) {
    Close();
    return false;
  }
  Log::Info("Render", std::string("GL ") + reinterpret_cast<const char*>(_gl.GetString(GL_VERSION)) + " on " +
                          reinterpret_cast<const char*>(_gl.GetString(GL_RENDERER)) + " (" +
                          SDL_GetCurrentVideoDriver() + ")");
  lap("GL functions");
  // Multisampling is on in a window; headless frames use it when ZARN_MSAA asks (e.g. 4), so
  // screenshots compared across runs stay exactly as before unless asked. ZARN_MSAA=0 turns it off.
  const char* msaa = SDL_getenv("ZARN_MSAA");
  // Without the variable a window gets 4 samples and an offscreen run 0. A value that is not a
  // number reads as 0.
  const int samples = msaa ? std::atoi(msaa) : (o.offscreen ? 0 : 4);
  _device = std::make_unique<GlRenderDevice>(_gl, es ? ShaderDialect::Es300 : ShaderDialect::Desktop330,
                                             !o.offscreen, samples);
  if (!_device->Init()) {
    Close();
    return false;
  }
  lap("shaders");
  int display = SDL_GetWindowDisplayIndex(_window);
  float ddpi = 0;
  // When the display cannot be queried or reports no density, _dpi keeps its earlier value. This
  // has to come before UpdateScreenSize, which publishes it.
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) _dpi = ddpi;
  UpdateScreenSize();
  _dummyAudio = o.dummyAudio || o.offscreen;
  _audioPending = o.audio;
  if (!o.finishLater) {
    // Compiled here ahead of FinishStart so that the shaders get their own entry in the start-up
    // phases, apart from audio.
    _device->CompileSceneShaders();
    lap("scene shaders");
    FinishStart();
    lap("audio");
  }
  return true;
}

void SdlPlatform::FinishStart() {
  if (_device) _device->CompileSceneShaders();
  if (!_audioPending) return;
  // Cleared before the attempt, so a device that fails to open is not tried again by a later call.
  _audioPending = false;
  // Opening a sound card can take a tenth of a second (longer when ALSA has none to offer); sounds
  // asked for before it is open are not heard, and clips load on their first play.
  _audio = SdlAudioDevice::Open(_dummyAudio);
  // Audio receives a plain pointer while _audio keeps ownership, which is why Close withdraws it
  // before destroying the device.
  if (_audio) Audio::SetPlatformDevice(_audio.get());
}

// Each member is reset as it is released, so a second call, or one after a partly failed Open,
// finds nothing left to release twice.
void SdlPlatform::Close() {
  if (_audio) {
    // Withdrawn only if it is still this platform's device, so one installed by someone else stays
    // in place.
    if (Audio::PlatformDevice() == _audio.get()) Audio::SetPlatformDevice(nullptr);
    _audio.reset();
  }
  // The render device goes while its context still exists, since its GL objects belong to that
  // context. The context in turn goes before the window.
  _device.reset();
  if (_context) SDL_GL_DeleteContext(_context);
  _context = nullptr;
  if (_window) {
    SDL_DestroyWindow(_window);
    Screen::ClearPlatformScreen();
  }
  _window = nullptr;
  if (_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  _videoInit = false;
  // The probe's start is counted separately from Open's. After a kept probe and an Open there are
  // two video starts, and both quits are needed to shut video down.
  if (g_probeHeld) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_probeHeld = false;
}

RenderDevice* SdlPlatform::Device() const { return _device.get(); }

double SdlPlatform::Seconds() {
  // Both values become double before the division, so fractions survive: 1,500,000 ticks at
  // 1,000,000 a second give 1.5.
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// The architecture is fixed when the program is built, so a 32-bit x86 build reports x86 even on a
// 64-bit processor. The core count is SDL's count of logical cores.
std::string SdlPlatform::DeviceModel() {
#if defined(__x86_64__) || defined(_M_X64)
  const char* arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  const char* arch = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  const char* arch = "x86";
#elif defined(__arm__)
  const char* arch = "arm";
#else
  const char* arch = "other";
#endif
  return std::string(SDL_GetPlatform()) + " " + arch + ", " + std::to_string(SDL_GetCPUCount()) + " cores";
}

void SdlPlatform::UpdateScreenSize() {
  int w = 0, h = 0;
  // On a high-density display the drawable is larger than the window: 540x960 points at scale 2
  // give 1080x1920 pixels, and those are what the screen state holds.
  SDL_GL_GetDrawableSize(_window, &w, &h);
  ScreenState s;
  s.width = w;
  s.height = h;
  s.dpi = _dpi;
  Screen::SetPlatformScreen(s);
}

// Maps SDL's arbitrary finger ids to slots 1 to 9, as slot 0 is the mouse. A known id keeps its
// slot, and a new one takes the lowest free slot when create is set. With ids 71 and 72 in slots 1
// and 2, lifting 71 gives slot 1 to the next finger. The result is -1 for an unknown id without
// create, or when all slots are taken.
int SdlPlatform::FingerSlot(long long id, bool create) {
  for (int i = 1; i < kFingers; ++i)
    if (_fingerUsed[i] && _fingerIds[i] == id) return i;
  if (!create) return -1;
  for (int i = 1; i < kFingers; ++i)
    if (!_fingerUsed[i]) {
      _fingerUsed[i] = true;
      _fingerIds[i] = id;
      return i;
    }
  return -1;
}

bool SdlPlatform::PumpEvents(Engine& engine, InputSystem* input) {
  bool running = true;
  int winW = 1, winH = 1;
  SDL_GetWindowSize(_window, &winW, &winH);
  // Mouse coordinates are window points (top-left origin); input wants drawable pixels, bottom-left.
  auto toPixels = [&](int x, int y) {
    // With a 540x960 window and a 1080x1920 drawable, a click at (100, 200) becomes (200, 1520).
    float sx = static_cast<float>(Screen::Width()) / winW, sy = static_cast<float>(Screen::Height()) / winH;
    return Vec2{x * sx, Screen::Height() - y * sy};
  };
  auto fingerPixels = [&](float nx, float ny) {
    // Touch positions come as fractions of the window from 0 to 1, so only the pixel size is
    // needed: y 0.25 on a height of 1920 becomes 1440.
    return Vec2{nx * Screen::Width(), (1 - ny) * Screen::Height()};
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The loop carries on after a quit request, so events queued behind it are still
        // delivered.
        running = false;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateScreenSize();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            engine.SendApplicationFocus(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            engine.SendApplicationFocus(false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            _minimized = true;
            if (_audio) _audio->SetPaused(true);
            engine.SendApplicationPause(true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            // SDL also sends this when a maximised window returns to normal size. The flag limits
            // the resume to a window that was minimised, so it pairs with an earlier pause.
            if (_minimized) {
              _minimized = false;
              if (_audio) _audio->SetPaused(false);
              engine.SendApplicationPause(false);
            }
            break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        engine.SendApplicationPause(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        engine.SendApplicationPause(false);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (input && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          input->FingerDown(0, toPixels(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        // Motion counts only while the left button is held, so plain hovering does not move finger
        // 0.
        if (input && e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
          input->FingerMove(0, toPixels(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (input && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          input->FingerUp(0, toPixels(e.button.x, e.button.y));
        break;
      case SDL_FINGERDOWN:
        // The slot is claimed even when input is null, which keeps the table in step with the
        // fingers on the screen. A finger that finds no free slot is ignored, as its later events
        // look it up without creating one.
        if (int slot = FingerSlot(e.tfinger.fingerId, true); input && slot > 0)
          input->FingerDown(slot, fingerPixels(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERMOTION:
        if (int slot = FingerSlot(e.tfinger.fingerId, false); input && slot > 0)
          input->FingerMove(slot, fingerPixels(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (int slot = FingerSlot(e.tfinger.fingerId, false); slot > 0) {
          if (input) input->FingerUp(slot, fingerPixels(e.tfinger.x, e.tfinger.y));
          // Freed whether or not there is an input system. A slot left in use would stay lost, and
          // after nine of them no touch would register.
          _fingerUsed[slot] = false;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat events are dropped, so a held key gives one press and one release.
        if (input && !e.key.repeat) input->Key(MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        if (input) input->Text(e.text.text);
        break;
      default:
        break;
    }
  }
  return running;
}

void SdlPlatform::Present() {
  // An offscreen context has no visible window to show, so there is nothing to swap.
  if (_window && !_offscreen) SDL_GL_SwapWindow(_window);
}

}  // namespace zarn
