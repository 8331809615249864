#include "engine/audio/audio.h"

#include <algorithm>
#include <atomic>

#include "engine/core/component_registry.h"
#include "engine/log/log.h"

namespace zarn {
namespace {
AudioDevice* gDevice = nullptr;
std::atomic<uint32_t> gNextSerial{1};
}  // namespace

ZARN_REGISTER_COMPONENT(AudioSource);

AudioClip::AudioClip(std::vector<uint8_t> encoded, std::string name)
    : _encoded(std::move(encoded)), _name(std::move(name)) {}

AudioClip::~AudioClip() {
  if (handle && gDevice && gDevice->Serial() == deviceSerial) gDevice->Unload(handle);
}

AudioDevice::AudioDevice() : _serial(gNextSerial++) {}

AudioDevice* Audio::Device() { return gDevice; }
void Audio::SetDevice(AudioDevice* device) { gDevice = device; }

bool Audio::EnsureLoaded(AudioClip& clip) {
  if (!gDevice) return false;
  if (clip.handle && clip.deviceSerial == gDevice->Serial()) return true;
  clip.handle = 0;
  if (!gDevice->Load(clip)) return false;
  clip.deviceSerial = gDevice->Serial();
  return true;
}

std::shared_ptr<AudioClip> Audio::ClipFromBytes(std::vector<uint8_t> bytes, std::string_view source) {
  if (bytes.empty()) {
    Log::Error("Audio", std::string(source) + ": empty audio file");
    return nullptr;
  }
  std::string name(source);
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(0, dot);
  auto clip = std::make_shared<AudioClip>(std::move(bytes), std::move(name));
  clip->SetAssetPath(std::string(source));
  return clip;
}

AudioSource::~AudioSource() {
  if (gDevice) {
    gDevice->Stop(_voice);
    for (VoiceId v : _oneShots) gDevice->Stop(v);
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
  SetMute(_mute);
}

void AudioSource::SetMute(bool mute) {
  _mute = mute;
  if (!gDevice) return;
  gDevice->SetVolume(_voice, EffectiveVolume());
  for (int i = 0; i < kOneShots; ++i) gDevice->SetVolume(_oneShots[i], EffectiveVolume(_oneShotScale[i]));
}

void AudioSource::Play() {
  Stop();
  if (!_clip || !Audio::EnsureLoaded(*_clip)) return;
  _voice = gDevice->Play(*_clip, EffectiveVolume(), _loop);
}

void AudioSource::Stop() {
  if (gDevice) gDevice->Stop(_voice);
  _voice = 0;
}

bool AudioSource::IsPlaying() const { return gDevice && _voice && gDevice->IsPlaying(_voice); }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip || !Audio::EnsureLoaded(*clip)) return;
  int slot = _nextOneShot;
  _nextOneShot = (_nextOneShot + 1) % kOneShots;
  _oneShotScale[slot] = std::max(0.0f, volumeScale);
  _oneShots[slot] = gDevice->Play(*clip, EffectiveVolume(_oneShotScale[slot]), false);
}

}  // namespace zarn
