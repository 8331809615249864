// The audio device over SDL_mixer: every clip is decoded into a chunk (WAV or OGG) and plays on one
// of a fixed set of mixer channels; music is a looping chunk like any other. Voice ids carry a
// per-channel generation so a stale id never stops a sound that reused its channel.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;

namespace zarn {

class SdlAudioDevice final : public AudioDevice {
 public:
  /// Opens the default sound device, or SDL's dummy driver when there is none (or `dummyOnly`).
  /// Null only when even the dummy driver fails; the reason is logged.
  static std::unique_ptr<SdlAudioDevice> Open(bool dummyOnly);
  ~SdlAudioDevice() override;

  bool Load(AudioClip& clip) override;
  void Unload(int handle) override;
  VoiceId Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetPaused(bool paused) override;
  const char* DriverName() const override { return _driver; }

 private:
  SdlAudioDevice() = default;
  int ChannelOf(VoiceId voice) const;  // -1 when the voice is gone
  static constexpr int kChannels = 32;
  std::vector<Mix_Chunk*> _chunks;  // handle - 1
  uint32_t _generation[kChannels] = {};
  const char* _driver = "none";
  int _frequency = 0, _channels = 0, _bytesPerSample = 0;
};

}  // namespace zarn
