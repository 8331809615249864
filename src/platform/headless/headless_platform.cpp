/*
 * Opens either an offscreen SDL context or nothing but a null renderer, publishes the requested
 * screen size, and registers an audio device when asked. Open decides which renderer Device
 * returns.
 */
#include "platform/headless/headless_platform.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "platform/sdl2/sdl_audio_device.h"

namespace zarn {

HeadlessPlatform::HeadlessPlatform() = default;

HeadlessPlatform::~HeadlessPlatform() {
  // Unregisters the device only if it is still ours, before _audio is freed and the global pointer
  // would dangle.
  if (_audio && Audio::PlatformDevice() == _audio.get()) Audio::SetPlatformDevice(nullptr);
  Screen::ClearPlatformScreen();
}

void HeadlessPlatform::Open(const HeadlessOptions& o) {
  ScreenState screen;
  screen.width = o.width;
  screen.height = o.height;
  Screen::SetPlatformScreen(screen);
  if (o.render) {
    SdlPlatformOptions so;
    so.width = o.width;
    so.height = o.height;
    so.offscreen = true;
    so.audio = o.audio;
    so.dummyAudio = true;
    _renders = _sdl.Open(so);
    if (!_renders) Log::Warning("Platform", "no offscreen GL context; rendering nothing");
    // The offscreen driver may round the size; frames are drawn at the size asked for.
    Screen::SetPlatformScreen(screen);
    // The SDL platform was already asked for audio; a second device is opened only when rendering
    // is off or failed.
    if (_renders && o.audio) return;
  }
  if (o.audio) {
    _audio = SdlAudioDevice::Open(true);
    if (_audio) Audio::SetPlatformDevice(_audio.get());
  }
}

// Before Open, this is the null device.
RenderDevice* HeadlessPlatform::Device() {
  if (_renders) return _sdl.Device();
  return &_null;
}

void HeadlessPlatform::Step(Engine& engine, double seconds) { engine.Tick(seconds); }

}  // namespace zarn
