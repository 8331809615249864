/*
 * Plays sound in the browser through Emscripten's OpenAL. Open creates the device, the context and
 * a fixed pool of sources; Load decodes a clip with DecodePcm and uploads it as a buffer, whose
 * position in _buffers gives the clip's handle. Play binds that buffer to a free source and
 * returns a voice id, which SourceOf later checks against the source's generation. Pausing acts on
 * the whole audio context, not on single sources.
 */
#include "platform/web/web_audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten/emscripten.h>

#include "engine/log/log.h"

namespace zarn {
std::unique_ptr<WebAudioDevice> WebAudioDevice::Open() {
  std::unique_ptr<WebAudioDevice> d(new WebAudioDevice());
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    Log::Warning("Audio", "no Web Audio in this browser; the game runs silent");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    Log::Warning("Audio", "cannot create a Web Audio context; the game runs silent");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  d->_device = device;
  d->_context = context;
  alGenSources(kSources, d->_sources);
  return d;
}

WebAudioDevice::~WebAudioDevice() {
  // Sources go first, because OpenAL refuses to delete a buffer that is still attached to one.
  alDeleteSources(kSources, _sources);
  for (unsigned b : _buffers)
    if (b) alDeleteBuffers(1, &b);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(_context));
  alcCloseDevice(static_cast<ALCdevice*>(_device));
}

bool WebAudioDevice::Load(AudioClip& clip) {
  Pcm pcm;
  if (!DecodePcm(clip.Encoded(), pcm)) {
    Log::Error("Audio", clip.Name() + ": not a WAV (8/16-bit PCM) or OGG Vorbis file");
    return false;
  }
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  // OpenAL copies the samples, so pcm can go out of scope afterwards.
  alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
               static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    Log::Error("Audio", clip.Name() + ": OpenAL refused the decoded samples");
    return false;
  }
  _buffers.push_back(buffer);
  clip.handle = static_cast<int>(_buffers.size());
  // Dividing by the channels first gives frames: 88200 stereo samples are 44100 frames, or 1
  // second at 44100 Hz.
  clip._length = static_cast<float>(pcm.samples.size() / pcm.channels) / pcm.rate;
  return true;
}

void WebAudioDevice::Unload(int handle) {
  if (handle <= 0 || handle > static_cast<int>(_buffers.size()) || !_buffers[handle - 1]) return;
  ALuint buffer = _buffers[handle - 1];
  // A source still holding the buffer would make the delete fail.
  for (unsigned s : _sources) {
    ALint bound = 0;
    alGetSourcei(s, AL_BUFFER, &bound);
    if (static_cast<ALuint>(bound) == buffer) {
      alSourceStop(s);
      alSourcei(s, AL_BUFFER, 0);
    }
  }
  alDeleteBuffers(1, &buffer);
  // Zero marks the slot as unloaded and keeps the other handles valid; Play and a second Unload
  // both check for it.
  _buffers[handle - 1] = 0;
}

VoiceId WebAudioDevice::Play(const AudioClip& clip, float volume, bool loop) {
  if (clip.handle <= 0 || clip.handle > static_cast<int>(_buffers.size()) || !_buffers[clip.handle - 1])
    return 0;
  for (int i = 0; i < kSources; ++i) {
    ALint state = 0;
    alGetSourcei(_sources[i], AL_SOURCE_STATE, &state);
    // Sources that have never played or have finished are free. A paused one still belongs to its
    // voice.
    if (state == AL_PLAYING || state == AL_PAUSED) continue;
    ALuint s = _sources[i];
    alSourcei(s, AL_BUFFER, static_cast<ALint>(_buffers[clip.handle - 1]));
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_GAIN, volume);
    alSourcePlay(s);
    // Each start gives the source a new generation, so ids from its earlier sounds stop matching.
    // Source 4 at generation 1 gives (1 << 8) | 5 = 261.
    uint32_t gen = ++_generation[i] & 0xFFFFFF;
    return (gen << 8) | static_cast<uint32_t>(i + 1);
  }
  return 0;  // every source busy: the sound is dropped, as a mixer with no free channel does
}

int WebAudioDevice::SourceOf(VoiceId voice) const {
  int i = static_cast<int>(voice & 0xFF) - 1;
  // Voice 0 gives index -1 and is refused here, as is an id whose source has since been reused.
  if (i < 0 || i >= kSources || (_generation[i] & 0xFFFFFF) != voice >> 8) return -1;
  return i;
}

void WebAudioDevice::Stop(VoiceId voice) {
  if (int i = SourceOf(voice); i >= 0) alSourceStop(_sources[i]);
}

void WebAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (int i = SourceOf(voice); i >= 0) alSourcef(_sources[i], AL_GAIN, volume);
}

bool WebAudioDevice::IsPlaying(VoiceId voice) const {
  int i = SourceOf(voice);
  if (i < 0) return false;
  ALint state = 0;
  alGetSourcei(_sources[i], AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_PAUSED;
}

void WebAudioDevice::SetPaused(bool paused) {
  // Stored before Unlock is called, since Unlock reads it.
  _paused = paused;
  // Suspending the whole Web Audio context (web/runtime.js) pauses every voice at once and stops the
  // audio thread.
  if (paused)
    EM_ASM({ Module.zarnAudioSuspend(); });
  else
    Unlock();
}

void WebAudioDevice::Unlock() {
  // While the game is paused this does nothing, so a call from elsewhere cannot restart the sound
  // early.
  if (!_paused) EM_ASM({ Module.zarnAudioResume(); });
}

}  // namespace zarn
