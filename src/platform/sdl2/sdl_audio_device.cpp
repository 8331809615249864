/*
 * Plays sound through SDL_mixer. Open starts the audio subsystem and mixer, Load decodes a clip
 * into _chunks and writes a handle back into it, and Play turns that handle into a voice id naming
 * a mixer channel. Stop, SetVolume and IsPlaying all go through ChannelOf, which compares the id
 * with the channel's entry in _generation. The destructor undoes Open in reverse.
 */
#include "platform/sdl2/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "engine/log/log.h"

namespace zarn {
namespace {
bool TryOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // Undoes the start above, so a failed attempt leaves the subsystem count unchanged for the
    // second try.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(bool dummyOnly) {
  if (dummyOnly) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!TryOpen()) {
    // Copied at once, because the dummy attempt below can overwrite SDL's error text.
    std::string why = SDL_GetError();
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!TryOpen()) {
      Log::Error("Audio", "no audio device, not even the dummy driver: " + why + " / " + SDL_GetError());
      return nullptr;
    }
    Log::Info("Audio", "no sound device (" + why + "), using the dummy driver");
  }
  Mix_Init(MIX_INIT_OGG);
  std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice());
  Mix_AllocateChannels(kChannels);
  d->_driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "unknown";
  Uint16 format = 0;
  // The mixer may have opened with another rate or format than the one asked for; Load needs the
  // real values for clip lengths.
  Mix_QuerySpec(&d->_frequency, &format, &d->_channels);
  d->_bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
  return d;
}

SdlAudioDevice::~SdlAudioDevice() {
  Mix_HaltChannel(-1);
  for (Mix_Chunk* c : _chunks)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Load(AudioClip& clip) {
  const auto& bytes = clip.Encoded();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    Log::Error("Audio", (clip.AssetPath().empty() ? clip.Name() : clip.AssetPath()) + ": cannot decode (" +
                            Mix_GetError() + ")");
    return false;
  }
  _chunks.push_back(chunk);
  // Handles are the index plus one, so 0 can mean a clip that is not loaded.
  clip.handle = static_cast<int>(_chunks.size());
  int frameBytes = _channels * _bytesPerSample;
  // alen counts bytes already converted to the device format: 352800 bytes at 2 channels, 2 bytes
  // and 44100 Hz give 352800 / 4 / 44100 = 2 seconds.
  clip._length = frameBytes && _frequency ? static_cast<float>(chunk->alen) / frameBytes / _frequency : 0;
  return true;
}

void SdlAudioDevice::Unload(int handle) {
  if (handle <= 0 || handle > static_cast<int>(_chunks.size()) || !_chunks[handle - 1]) return;
  Mix_Chunk* c = _chunks[handle - 1];
  for (int ch = 0; ch < kChannels; ++ch)
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == c) Mix_HaltChannel(ch);
  Mix_FreeChunk(c);
  // The slot is emptied, not erased, because erasing would shift the handles of later clips.
  _chunks[handle - 1] = nullptr;
}

VoiceId SdlAudioDevice::Play(const AudioClip& clip, float volume, bool loop) {
  if (clip.handle <= 0 || clip.handle > static_cast<int>(_chunks.size()) || !_chunks[clip.handle - 1])
    return 0;
  int ch = Mix_PlayChannel(-1, _chunks[clip.handle - 1], loop ? -1 : 0);
  if (ch < 0 || ch >= kChannels) return 0;  // every channel busy: the sound is dropped
  Mix_Volume(ch, static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f));
  // The low 8 bits hold the channel plus one, the upper 24 the generation: channel 2 at generation
  // 5 gives (5 << 8) | 3 = 1283. The channel part is at least 1, so a valid id is never 0.
  uint32_t gen = ++_generation[ch] & 0xFFFFFF;
  return (gen << 8) | static_cast<uint32_t>(ch + 1);
}

int SdlAudioDevice::ChannelOf(VoiceId v) const {
  if (!v) return -1;
  int ch = static_cast<int>(v & 0xFF) - 1;
  if (ch < 0 || ch >= kChannels || (_generation[ch] & 0xFFFFFF) != (v >> 8)) return -1;
  return ch;
}

void SdlAudioDevice::Stop(VoiceId v) {
  if (int ch = ChannelOf(v); ch >= 0) Mix_HaltChannel(ch);
}

void SdlAudioDevice::SetVolume(VoiceId v, float volume) {
  if (int ch = ChannelOf(v); ch >= 0) Mix_Volume(ch, static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f));
}

bool SdlAudioDevice::IsPlaying(VoiceId v) const {
  int ch = ChannelOf(v);
  return ch >= 0 && Mix_Playing(ch);
}

void SdlAudioDevice::SetPaused(bool paused) {
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

}  // namespace zarn
