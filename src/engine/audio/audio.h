// Audio: clips, sources and the device behind them. A clip holds its encoded file (WAV or OGG) and is
// decoded by the device on first use. Sources play clips with a volume and a mute switch; one-shots
// play on top of whatever the source plays and follow its mute. The platform installs its device
// (SDL_mixer, or its dummy driver when there is no sound card); an engine plays on it unless it was
// given its own (or none, for a silent engine such as a replay). With no device every call is
// accepted and plays nothing, so the game never fails for lack of sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_visitor.h"

namespace zarn {

class AudioClip : public Asset {
 public:
  AudioClip() = default;
  AudioClip(std::vector<uint8_t> encoded, std::string name);
  ~AudioClip() override;
  const std::vector<uint8_t>& Encoded() const { return _encoded; }
  const std::string& Name() const { return _name; }
  /// Seconds; 0 until a device has decoded the clip.
  float Length() const { return _length; }

  // Device bookkeeping.
  int handle = 0;
  uint32_t deviceSerial = 0;
  float _length = 0;

 private:
  std::vector<uint8_t> _encoded;
  std::string _name;
};

/// A playing sound; 0 is "none".
using VoiceId = uint32_t;

class AudioDevice {
 public:
  AudioDevice();
  virtual ~AudioDevice() = default;
  /// Decodes a clip (sets handle and length); false (logged) when it cannot be decoded.
  virtual bool Load(AudioClip& clip) = 0;
  virtual void Unload(int handle) = 0;
  virtual VoiceId Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual const char* DriverName() const = 0;
  uint32_t Serial() const { return _serial; }

 private:
  uint32_t _serial;
};

class Audio {
 public:
  /// The current engine's device: its own if it was given one, else the platform's.
  static AudioDevice* Device();
  /// The current engine's own device; null makes it silent. The caller keeps ownership.
  static void SetDevice(AudioDevice* device);
  /// The platform's device, for engines without their own; null removes it. The caller keeps ownership.
  static AudioDevice* PlatformDevice();
  static void SetPlatformDevice(AudioDevice* device);
  /// Decodes on the current device if needed; false without a device or when decoding failed.
  static bool EnsureLoaded(AudioClip& clip);
  /// A clip from file bytes; null (logged with `source`) when empty.
  static std::shared_ptr<AudioClip> ClipFromBytes(std::vector<uint8_t> bytes, std::string_view source);
};

class AudioSource : public Component {
  ZARN_COMPONENT(AudioSource)
 public:
  ~AudioSource() override;
  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  const std::shared_ptr<AudioClip>& Clip() const { return _clip; }
  void SetClip(std::shared_ptr<AudioClip> clip) { _clip = std::move(clip); }
  float Volume() const { return _volume; }
  void SetVolume(float v);  ///< 0..1
  bool Mute() const { return _mute; }
  void SetMute(bool mute);
  bool Loop() const { return _loop; }
  void SetLoop(bool loop) { _loop = loop; }
  bool PlayOnAwake() const { return _playOnAwake; }
  void SetPlayOnAwake(bool p) { _playOnAwake = p; }

  /// Plays Clip from the start (stopping what this source played before).
  void Play();
  void Stop();
  bool IsPlaying() const;
  /// Plays `clip` once on top, at Volume x volumeScale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);

 private:
  float EffectiveVolume(float scale = 1) const { return _mute ? 0 : _volume * scale; }
  static constexpr int kOneShots = 8;
  std::shared_ptr<AudioClip> _clip;
  float _volume = 1;
  bool _mute = false;
  bool _loop = false;
  bool _playOnAwake = true;
  VoiceId _voice = 0;
  VoiceId _oneShots[kOneShots] = {};
  float _oneShotScale[kOneShots] = {};
  int _nextOneShot = 0;
};

}  // namespace zarn
