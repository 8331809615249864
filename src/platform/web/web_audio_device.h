// The browser's audio device: Emscripten's OpenAL over Web Audio. Clips are decoded once into OpenAL
// buffers (WAV through our own reader, OGG through stb_vorbis) and play on a fixed set of sources;
// a voice id carries its source's generation so a stale id never stops a sound that reused it. The
// Web Audio context starts suspended; the first gesture on the page unlocks it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "platform/web/pcm_decode.h"

namespace zarn {

class WebAudioDevice final : public AudioDevice {
 public:
  /// Null (logged) when the browser has no Web Audio.
  static std::unique_ptr<WebAudioDevice> Open();
  ~WebAudioDevice() override;

  bool Load(AudioClip& clip) override;
  void Unload(int handle) override;
  VoiceId Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetPaused(bool paused) override;
  const char* DriverName() const override { return "webaudio"; }

  /// Resumes the audio context; call from inside a user gesture's handler.
  void Unlock();

 private:
  WebAudioDevice() = default;
  int SourceOf(VoiceId voice) const;  // -1 when the voice is gone
  static constexpr int kSources = 32;
  void* _device = nullptr;
  void* _context = nullptr;
  std::vector<unsigned> _buffers;  // handle - 1; 0 once unloaded
  unsigned _sources[kSources] = {};
  uint32_t _generation[kSources] = {};
  bool _paused = false;
};

}  // namespace zarn
