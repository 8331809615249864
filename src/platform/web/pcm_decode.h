// Clip decoding for audio devices that take raw samples (the browser's OpenAL): a clip's file bytes
// into interleaved 16-bit PCM. WAV with 8- or 16-bit integer samples is read here; OGG Vorbis goes
// through stb_vorbis. Portable, so the desktop tests cover it.
#pragma once

#include <cstdint>
#include <vector>

namespace zarn {

struct Pcm {
  std::vector<int16_t> samples;  ///< interleaved
  int channels = 0;              ///< 1 or 2
  int rate = 0;                  ///< frames a second
};

/// False (and `out` empty) when the bytes are neither a WAV nor an OGG Vorbis file this reads.
bool DecodePcm(const std::vector<uint8_t>& bytes, Pcm& out);

}  // namespace zarn
