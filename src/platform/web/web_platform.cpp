/*
 * Turns browser callbacks into engine calls and keeps the canvas, Screen and the GL device in step
 * with the page. Open() makes the context, loads GL, builds the device and sizes the canvas before
 * it registers the WebEvents handlers, which find their WebPlatform through the user pointer.
 * Positions pass through ToPixels(), and touches also through FingerSlot(), on their way to the
 * attached InputSystem. Window resizes and changes of the render scale meet in UpdateCanvasSize().
 * Hiding the page, losing the context or turning the phone sets _interrupted, which stays set
 * after the cause has passed, until the game takes it.
 */
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/gl/gl_render_device.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "platform/web/web_audio_device.h"
#include "platform/web/web_storage.h"

namespace zarn {
namespace {

// Matches the DOM `code`, which names the key's position and not the character it types, so a
// binding stays in place on other keyboard layouts. The arithmetic needs the enumerators A to Z,
// Alpha0 to Alpha9 and F1 to F12 to be consecutive: "KeyC" gives A + 2. A code that matches
// nothing gives None.
KeyCode MapKey(std::string_view code) {
  auto starts = [&](std::string_view p) { return code.substr(0, p.size()) == p; };
  if (code.size() == 4 && starts("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code[3] - 'A'));
  if (code.size() == 6 && starts("Digit") && code[5] >= '0' && code[5] <= '9')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (code[5] - '0'));
  // "F5" gives 5 and "F12" gives 1 * 10 + 2 = 12, so F1 + 11. "F13" reads as 13 and gives None.
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
    int n = code[1] - '0';
    if (code.size() == 3) n = n * 10 + (code[2] - '0');
    if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
    return KeyCode::None;
  }
  static constexpr std::pair<std::string_view, KeyCode> kNamed[] = {
      {"Escape", KeyCode::Escape},           {"Enter", KeyCode::Return},
      {"NumpadEnter", KeyCode::Return},      {"Space", KeyCode::Space},
      {"Backspace", KeyCode::Backspace},     {"Tab", KeyCode::Tab},
      {"Delete", KeyCode::Delete},           {"Backquote", KeyCode::BackQuote},
      {"ArrowLeft", KeyCode::LeftArrow},     {"ArrowRight", KeyCode::RightArrow},
      {"ArrowUp", KeyCode::UpArrow},         {"ArrowDown", KeyCode::DownArrow},
      {"ShiftLeft", KeyCode::LeftShift},     {"ShiftRight", KeyCode::RightShift},
      {"ControlLeft", KeyCode::LeftControl}, {"ControlRight", KeyCode::RightControl},
      {"AltLeft", KeyCode::LeftAlt},         {"AltRight", KeyCode::RightAlt},
  };
  for (const auto& [name, key] : kNamed)
    if (code == name) return key;
  return KeyCode::None;
}

void* GetProc(const char* name) { return emscripten_webgl_get_proc_address(name); }

}  // namespace

// The page's event handlers. Returning true asks the browser not to act on the event itself
// (scrolling, zooming, text selection), which a game canvas never wants.
struct WebEvents {
  // Plays the left button as finger 0, which FingerSlot() never hands to a touch. Moves count only
  // while the button is held, so hovering sends nothing.
  static EM_BOOL Mouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto& p = *static_cast<WebPlatform*>(user);
    if (!p._input) return EM_FALSE;
    Vec2 at = p.ToPixels(e->targetX, e->targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        // Other buttons are left to the browser and do not count as a gesture.
        if (e->button != 0) return EM_FALSE;
        p.Gesture();
        p._mouseDown = true;
        p._input->FingerDown(0, at);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEMOVE:
        if (p._mouseDown) p._input->FingerMove(0, at);
        return EM_FALSE;
      case EMSCRIPTEN_EVENT_MOUSEUP:
      case EMSCRIPTEN_EVENT_MOUSELEAVE:
        // Leaving the canvas ends the press like a release, because a release outside the canvas
        // would not reach this handler and the finger would stay down. After CancelTouches() the
        // flag is already false, so the later release sends nothing.
        if (!p._mouseDown || (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button != 0)) return EM_FALSE;
        p._mouseDown = false;
        p._input->FingerUp(0, at);
        return EM_TRUE;
      default:
        return EM_FALSE;
    }
  }

  static EM_BOOL Touch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto& p = *static_cast<WebPlatform*>(user);
    if (!p._input) return EM_TRUE;
    // Audio may start only inside a gesture's handler; touchend counts as one where touchstart
    // does not.
    if (type == EMSCRIPTEN_EVENT_TOUCHEND) p.Gesture();
    // The list also holds fingers that did not cause this event; without the isChanged test,
    // lifting one finger would lift the others too.
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      Vec2 at = p.ToPixels(t.targetX, t.targetY);
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        // A touch that finds no free slot gets -1 and is ignored; its later moves and its end find
        // no slot either.
        if (int slot = p.FingerSlot(t.identifier, true); slot > 0) p._input->FingerDown(slot, at);
      } else if (int slot = p.FingerSlot(t.identifier, false); slot > 0) {
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
          p._input->FingerMove(slot, at);
        } else {
          if (type == EMSCRIPTEN_EVENT_TOUCHEND)
            p._input->FingerUp(slot, at);
          else
            p._input->FingerCancel(slot);
          // The slot is freed only after the input system has heard of the end, and the next new
          // touch may then take it.
          p._fingerUsed[slot] = false;
        }
      }
    }
    return EM_TRUE;
  }

  // Serves both keydown and keyup. Key bindings come from `code` and typed text from `key`, so one
  // press can send both. The gesture comes before the input check, so a key can start the sound
  // before Attach().
  static EM_BOOL Key(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto& p = *static_cast<WebPlatform*>(user);
    KeyCode key = MapKey(e->code);
    bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down) p.Gesture();
    if (!p._input) return EM_FALSE;
    // Auto-repeat sends no further key presses, but it does repeat text. The length test below
    // counts UTF-8 bytes: "a" is one byte and "é" is two starting with 0xC3, so both pass, while a
    // name such as "Enter" is long and starts with an ASCII byte, so it does not.
    if (key != KeyCode::None && !e->repeat) p._input->Key(key, down);
    // One character, no shortcut: typed text.
    if (down && !e->ctrlKey && !e->metaKey && std::strlen(e->key) > 0 &&
        (std::strlen(e->key) == 1 ||
         (static_cast<unsigned char>(e->key[0]) >= 0xC0 && std::strlen(e->key) <= 4)))
      p._input->Text(e->key);
    // Function keys stay the browser's (reload, developer tools); the rest would scroll the page.
    bool function = key >= KeyCode::F1 && key <= KeyCode::F12;
    // Unmapped keys also keep their browser action, even when they typed text.
    return key != KeyCode::None && !function;
  }

  static EM_BOOL Visibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto& p = *static_cast<WebPlatform*>(user);
    bool hidden = e->hidden != 0;
    // A repeated report of the same state must not send the engine a second pause or resume.
    if (hidden == p._hidden) return EM_FALSE;
    p._hidden = hidden;
    if (p._engine) p._engine->SendApplicationPause(hidden);
    // No frames run while hidden; the game stays stopped when the page comes back, and so does the
    // sound until the game goes on.
    if (hidden) {
      p._interrupted = true;
      p.CancelTouches();
      p.SetAudioPaused(true);
      // A page being hidden may never come back (tab closed, phone app switched away).
      WebStorage::Flush();
    }
    return EM_FALSE;
  }

  // Registered for both focus and blur; the event type tells which one came.
  static EM_BOOL Focus(int type, const EmscriptenFocusEvent*, void* user) {
    auto& p = *static_cast<WebPlatform*>(user);
    if (p._engine) p._engine->SendApplicationFocus(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
  }

  // Resources of a lost context are gone; the renderer draws nothing until the browser gives the
  // context back, then a new device uploads everything again from the CPU-side meshes and textures.
  // Returning true asks the browser to restore it.
  static EM_BOOL ContextLost(int, const void*, void* user) {
    auto& p = *static_cast<WebPlatform*>(user);
    Log::Warning("Render", "the browser took the WebGL context away; the game waits until it is back");
    // The renderer must let go of the GL device before the reset below frees it.
    if (p._render) p._render->SetDevice(&p._null);
    p._device.reset();
    p._contextLost = p._interrupted = true;
    return EM_TRUE;
  }

  static EM_BOOL ContextRestored(int, const void*, void* user) {
    auto& p = *static_cast<WebPlatform*>(user);
    // On failure _contextLost stays true and the renderer keeps the null device, so Interruption()
    // goes on reporting the loss.
    if (!p.CreateDevice()) return EM_TRUE;
    Log::Info("Render", "the WebGL context is back");
    if (p._render) p._render->SetDevice(p._device.get());
    p._contextLost = false;
    p._redraw = true;
    return EM_TRUE;
  }

  static EM_BOOL Resize(int, const EmscriptenUiEvent*, void* user) {
    static_cast<WebPlatform*>(user)->UpdateCanvasSize();
    return EM_FALSE;
  }
};

WebPlatform::WebPlatform() = default;

// Canvas callbacks come off first, so that no canvas event arrives during the teardown. The
// renderer and Audio then drop their pointers before the devices are freed, and the context goes
// last because the GL device was built on it.
WebPlatform::~WebPlatform() {
  const char* c = _canvas.c_str();
  emscripten_set_mousedown_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseleave_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextlost_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextrestored_callback(c, nullptr, EM_TRUE, nullptr);
  if (_render) _render->SetDevice(nullptr);
  // Another device may have been set since Open(); that one is left in place.
  if (_audio && Audio::Device() == _audio.get()) Audio::SetDevice(nullptr);
  _audio.reset();
  _device.reset();
  if (_context) emscripten_webgl_destroy_context(_context);
}

// Returns false at the first graphics step that fails, before any handler is registered. Missing
// sound is not a failure: _audio stays null and the game runs silent.
bool WebPlatform::Open(const WebPlatformOptions& o) {
  _canvas = o.canvas;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  // The device draws straight into the canvas's buffer, so that buffer carries the depth (the sky
  // goes behind the opaque scene by depth) and stencil (the hole's opening) the scene needs. Its own
  // framebuffer would cost one more full-screen copy a frame, which a DPR-3 phone cannot spare.
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_TRUE;
  attrs.antialias = EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  _context = emscripten_webgl_create_context(_canvas.c_str(), &attrs);
  // Emscripten reports errors as negative handles. Setting the handle to 0 keeps the destructor
  // from destroying a context that was never made.
  if (_context <= 0) {
    Log::Error("Platform",
               "this browser has no WebGL 2 (context creation failed: " + std::to_string(_context) + ")");
    _context = 0;
    return false;
  }
  // GL calls go to the current context, so this precedes loading the functions and building the
  // device.
  emscripten_webgl_make_context_current(_context);
  if (!_gl.Load(&GetProc)) return false;
  Log::Info("Render", std::string("GL ") + reinterpret_cast<const char*>(_gl.GetString(GL_VERSION)) + " on " +
                          reinterpret_cast<const char*>(_gl.GetString(GL_RENDERER)));
  if (!CreateDevice()) return false;
  // Screen needs its size before the first pointer event, since ToPixels() scales by it.
  UpdateCanvasSize();

  const char* c = _canvas.c_str();
  // The handlers keep `this` as a raw pointer, so the platform must stay at one address while they
  // are registered.
  emscripten_set_mousedown_callback(c, this, EM_TRUE, &WebEvents::Mouse);
  emscripten_set_mousemove_callback(c, this, EM_TRUE, &WebEvents::Mouse);
  emscripten_set_mouseup_callback(c, this, EM_TRUE, &WebEvents::Mouse);
  emscripten_set_mouseleave_callback(c, this, EM_TRUE, &WebEvents::Mouse);
  emscripten_set_touchstart_callback(c, this, EM_TRUE, &WebEvents::Touch);
  emscripten_set_touchmove_callback(c, this, EM_TRUE, &WebEvents::Touch);
  emscripten_set_touchend_callback(c, this, EM_TRUE, &WebEvents::Touch);
  emscripten_set_touchcancel_callback(c, this, EM_TRUE, &WebEvents::Touch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebEvents::Key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebEvents::Key);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, &WebEvents::Visibility);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebEvents::Focus);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebEvents::Focus);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebEvents::Resize);
  emscripten_set_webglcontextlost_callback(c, this, EM_TRUE, &WebEvents::ContextLost);
  emscripten_set_webglcontextrestored_callback(c, this, EM_TRUE, &WebEvents::ContextRestored);

  if (o.audio) {
    _audio = WebAudioDevice::Open();
    if (_audio) Audio::SetDevice(_audio.get());
  }
  return true;
}

// Used by Open() and again after a context loss, with the GL functions loaded the first time. When
// Init() fails the half-made device is dropped, so Device() falls back to the null one.
bool WebPlatform::CreateDevice() {
  _device = std::make_unique<GlRenderDevice>(_gl, ShaderDialect::Es300, true);
  if (_device->Init()) return true;
  _device.reset();
  return false;
}

// Keeps plain pointers without owning them; each may be null, and the handlers test for that. Call
// it after Open(), or the renderer starts on the null device.
void WebPlatform::Attach(Engine* engine, InputSystem* input, RenderSystem* render) {
  _engine = engine;
  _input = input;
  _render = render;
  if (_render) _render->SetDevice(Device());
}

// A lost context is reported ahead of a turned phone when both hold.
WebInterruption WebPlatform::Interruption() const {
  if (_contextLost) return WebInterruption::ContextLost;
  if (_turned) return WebInterruption::Turned;
  return WebInterruption::None;
}

// Freeing the slots also silences the touches still on the glass: their later moves and ends find
// no slot. Slot 0 is the mouse, so the loop starts at 1.
void WebPlatform::CancelTouches() {
  if (!_input) return;
  if (_mouseDown) _input->FingerCancel(0);
  _mouseDown = false;
  for (int i = 1; i < kFingers; ++i)
    if (_fingerUsed[i]) {
      _input->FingerCancel(i);
      _fingerUsed[i] = false;
    }
}

void WebPlatform::FrameInterval(double ms) {
  if (_scale.AddFrame(ms)) {
    Log::Info("Render", "drawing at " + std::to_string(_scale.Scale()) + " pixels per CSS pixel");
    UpdateCanvasSize();
  }
}

void WebPlatform::SetAudioPaused(bool paused) {
  if (_audio) _audio->SetPaused(paused);
}

// Never returns a null pointer, so the renderer can be given the result without a test.
RenderDevice* WebPlatform::Device() const {
  return _device ? static_cast<RenderDevice*>(_device.get()) : &_null;
}

double WebPlatform::Seconds() { return emscripten_get_now() / 1000.0; }

std::string WebPlatform::DeviceModel() {
  // Emscripten reuses the returned buffer on the next such call, so the text is copied into a
  // string at once.
  const char* agent = emscripten_run_script_string("navigator.userAgent");
  return agent ? agent : "";
}

// Runs at start, on window resize and after a scale change. The device ratio is read again each
// time because browser zoom or a move to another monitor changes it.
void WebPlatform::UpdateCanvasSize() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(_canvas.c_str(), &cssW, &cssH);
  _scale.SetDeviceRatio(static_cast<float>(emscripten_get_device_pixel_ratio()));
  const double ratio = _scale.Scale();
  // Adding 0.5 rounds to the nearest pixel: 375.4 CSS pixels at scale 1.75 are 656.95, which
  // becomes 657.
  int w = static_cast<int>(cssW * ratio + 0.5), h = static_cast<int>(cssH * ratio + 0.5);
  // A canvas without a box, such as a hidden one, keeps its former size and Screen values.
  if (w <= 0 || h <= 0) return;
  // Setting a canvas's size clears its picture, hence the redraw request that follows.
  emscripten_set_canvas_element_size(_canvas.c_str(), w, h);
  _redraw = true;
  // A phone held sideways (web/runtime.js): the portrait game does not fit it.
  const bool turned = EM_ASM_INT({ return Module.zarnTurned() ? 1 : 0; }) != 0;
  // Only the change to sideways interrupts; a resize while still sideways does not do it again.
  if (turned && !_turned) {
    _interrupted = true;
    CancelTouches();
  }
  _turned = turned;
  const int oldW = Screen::Width(), oldH = Screen::Height();
  // Fingers already down are rescaled to the new pixels, which needs the old size and so must come
  // before Screen::SetSize(). Going from 780 to 390 wide passes 0.5.
  if (_input && oldW > 0 && oldH > 0 && (oldW != w || oldH != h))
    _input->Rescale(w / static_cast<float>(oldW), h / static_cast<float>(oldH));
  Screen::SetSize(w, h);
  // CSS counts 96 pixels to the inch, so scale 2 gives 192.
  Screen::SetDpi(static_cast<float>(96 * ratio));
  // The safe area in CSS pixels from the canvas's top-left corner (web/runtime.js), into pixels from
  // its bottom-left.
  float css[4] = {0, 0, static_cast<float>(cssW), static_cast<float>(cssH)};
  // The script receives the address of `css` and can overwrite its left, top, width and height;
  // the values set above stand for the whole canvas.
  EM_ASM({ Module.zarnSafeArea(document.querySelector(UTF8ToString($0)), $1); }, _canvas.c_str(), css);
  const float sx = w / static_cast<float>(cssW), sy = h / static_cast<float>(cssH);
  // With a 390 x 844 canvas at scale 2 and a safe area of top 47 and height 763, the bottom edge
  // is 1688 - (47 + 763) * 2 = 68 and the height 1526.
  Screen::SetSafeArea({css[0] * sx, h - (css[1] + css[3]) * sy, css[2] * sx, css[3] * sy});
}

// CSS pixels from the canvas's top-left corner to drawable pixels from its bottom-left.
Vec2 WebPlatform::ToPixels(double cssX, double cssY) const {
  double cssW = 1, cssH = 1;
  emscripten_get_element_css_size(_canvas.c_str(), &cssW, &cssH);
  // Without a box there is nothing to divide by, so a default Vec2 is returned.
  if (cssW <= 0 || cssH <= 0) return {};
  float x = static_cast<float>(cssX / cssW * Screen::Width());
  float y = static_cast<float>(cssY / cssH * Screen::Height());
  // Screen's y grows upward: the top edge, cssY 0, becomes Screen::Height().
  return {x, Screen::Height() - y};
}

void WebPlatform::Gesture() {
  if (_audio) _audio->Unlock();
}

// Maps the browser's touch ids to slots 1 to 9. A known id is looked up first, so it keeps its
// slot even when `create` is set. Returns -1 for an unknown id without `create`, or when the slots
// are full.
int WebPlatform::FingerSlot(long id, bool create) {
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

}  // namespace zarn
