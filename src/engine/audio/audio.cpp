/*
 * Routes sound from components to whichever device the current engine uses. AudioSource asks
 * Audio::Device on each call and holds only voice ids, while EnsureLoaded decodes a clip before
 * its first play there. Clip handles have a meaning only together with the serial of the device
 * that issued them, so each use of a handle compares serials first.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <atomic>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace zarn {
namespace {
// The platform's sound card: one per process, the device of every engine that chose none.
AudioDevice* gPlatformDevice = nullptr;
// Serials start at 1, so a fresh clip's deviceSerial of 0 matches no device.
std::atomic<uint32_t> gNextSerial{1};

// One engine's choice of device; the device's owner outlives the engine or unsets it first.
struct EngineAudio {
  AudioDevice* device = nullptr;
  // Tells a null device set on purpose, which means silence, from no choice at all, which means
  // the platform's device.
  bool chosen = false;
};
}  // namespace

ZARN_REGISTER_COMPONENT(AudioSource);

AudioClip::AudioClip(std::vector<uint8_t> encoded, std::string name)
    : _encoded(std::move(encoded)), _name(std::move(name)) {}

AudioClip::~AudioClip() {
  // A clip decoded on a device that is not at hand keeps its handle until that device closes.
  if (!handle) return;
  // Both entries can be the same device; returning after the first match keeps the handle from
  // being unloaded twice.
  for (AudioDevice* d : {Audio::Device(), gPlatformDevice})
    if (d && d->Serial() == deviceSerial) {
      d->Unload(handle);
      return;
    }
}

AudioDevice::AudioDevice() : _serial(gNextSerial++) {}

AudioDevice* Audio::Device() {
  Engine* engine = Engine::Current();
  const EngineAudio* a = engine ? engine->FindState<EngineAudio>() : nullptr;
  return a && a->chosen ? a->device : gPlatformDevice;
}
void Audio::SetDevice(AudioDevice* device) {
  EngineAudio& a = Engine::Get().State<EngineAudio>();
  a.device = device;
  a.chosen = true;
}
AudioDevice* Audio::PlatformDevice() { return gPlatformDevice; }
void Audio::SetPlatformDevice(AudioDevice* device) { gPlatformDevice = device; }

bool Audio::EnsureLoaded(AudioClip& clip) {
  AudioDevice* device = Device();
  if (!device) return false;
  // A handle from another device says nothing about this one, so only a matching serial skips
  // decoding.
  if (clip.handle && clip.deviceSerial == device->Serial()) return true;
  clip.handle = 0;
  if (!device->Load(clip)) return false;
  clip.deviceSerial = device->Serial();
  return true;
}

std::shared_ptr<AudioClip> Audio::ClipFromBytes(std::vector<uint8_t> bytes, std::string_view source) {
  if (bytes.empty()) {
    Log::Error("Audio", std::string(source) + ": empty audio file");
    return nullptr;
  }
  std::string name(source);
  // Keeps the file name without folders and without its last extension: "Sounds/door.open.wav"
  // gives "door.open".
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(0, dot);
  auto clip = std::make_shared<AudioClip>(std::move(bytes), std::move(name));
  clip->SetAssetPath(std::string(source));
  return clip;
}

AudioSource::~AudioSource() {
  AudioDevice* device = Audio::Device();
  if (device) {
    // Unused voices are 0, so a device must accept Stop(0) and SetVolume(0, ...) as calls that
    // concern no sound.
    device->Stop(_voice);
    for (VoiceId v : _oneShots) device->Stop(v);
  }
}

void AudioSource::VisitFields(FieldVisitor& v) {
  Visit(v, "Clip", _clip);
  Visit(v, "Volume", _volume);
  Visit(v, "Mute", _mute);
  Visit(v, "Loop", _loop);
  Visit(v, "PlayOnAwake", _playOnAwake);
  if (v.Reading()) _volume = std::clamp(_volume, 0.0f, 1.0f);
}

void AudioSource::OnEnable() {
  if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::SetVolume(float v) {
  _volume = std::clamp(v, 0.0f, 1.0f);
  // Setting the unchanged mute state again pushes the new volume to the main voice and all
  // one-shot voices.
  SetMute(_mute);
}

void AudioSource::SetMute(bool mute) {
  AudioDevice* device = Audio::Device();
  // Stored before the device check, so the switch is remembered without a device, and before
  // EffectiveVolume reads it below.
  _mute = mute;
  if (!device) return;
  device->SetVolume(_voice, EffectiveVolume());
  for (int i = 0; i < kOneShots; ++i) device->SetVolume(_oneShots[i], EffectiveVolume(_oneShotScale[i]));
}

void AudioSource::Play() {
  Stop();
  if (!_clip || !Audio::EnsureLoaded(*_clip)) return;
  // EnsureLoaded returns true only with a device present, so Device() is not null here.
  _voice = Audio::Device()->Play(*_clip, EffectiveVolume(), _loop);
}

// Ends the main voice only. One-shots play on, also when OnDisable calls this; the destructor is
// what stops them.
void AudioSource::Stop() {
  AudioDevice* device = Audio::Device();
  if (device) device->Stop(_voice);
  _voice = 0;
}

bool AudioSource::IsPlaying() const {
  AudioDevice* device = Audio::Device();
  return device && _voice && device->IsPlaying(_voice);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip || !Audio::EnsureLoaded(*clip)) return;
  // Slots are reused in a ring: after slot 7 comes slot 0 again, and the voice recorded there
  // before is no longer tracked.
  int slot = _nextOneShot;
  _nextOneShot = (_nextOneShot + 1) % kOneShots;
  // Kept per slot so that SetMute can work out the volume again later: Volume 0.5 with scale 1.5
  // gives 0.75. Negative scales become 0; there is no upper limit.
  _oneShotScale[slot] = std::max(0.0f, volumeScale);
  _oneShots[slot] = Audio::Device()->Play(*clip, EffectiveVolume(_oneShotScale[slot]), false);
}

}  // namespace zarn
