/*
 * Turns a clip's file bytes into 16-bit samples. DecodePcm tries the WAV reader first, which walks
 * the RIFF chunks until it meets the sample data, and then hands files starting with the Ogg
 * signature to stb_vorbis. Both paths accept only mono or stereo.
 */
#include "platform/web/pcm_decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace zarn {
namespace {

uint32_t Le32(const uint8_t* p) {
  // The top byte is widened first, because shifting it as an int could run into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool DecodeWav(const std::vector<uint8_t>& b, Pcm& out) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return false;
  int format = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint8_t* chunk = b.data() + at;
    // A size past the end (a truncated file) reads what is there; compared without overflow, since
    // size_t is 32 bits in WebAssembly.
    size_t size = std::min<size_t>(Le32(chunk + 4), b.size() - at - 8);
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      format = Le16(body);
      out.channels = Le16(body + 2);
      out.rate = static_cast<int>(Le32(body + 4));
      bits = Le16(body + 14);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Format 1 is integer PCM. A data chunk ahead of any usable fmt chunk finds format still 0
      // and is refused.
      if (format != 1 || (bits != 8 && bits != 16) || out.channels < 1 || out.channels > 2 || out.rate <= 0)
        return false;
      size_t n = bits == 16 ? size / 2 : size;
      n -= n % out.channels;  // whole frames only
      if (n == 0) return false;
      out.samples.resize(n);
      // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      for (size_t i = 0; i < n; ++i)
        out.samples[i] = bits == 16 ? static_cast<int16_t>(Le16(body + 2 * i))
                                    : static_cast<int16_t>((static_cast<int>(body[i]) - 128) << 8);
      return true;
    }
    // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace

bool DecodePcm(const std::vector<uint8_t>& bytes, Pcm& out) {
  out = {};
  if (DecodeWav(bytes, out)) return true;
  // The WAV attempt may have filled in channels and rate before it failed.
  out = {};
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return false;
  short* data = nullptr;
  int frames =
      stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &out.channels, &out.rate, &data);
  if (frames <= 0 || !data || out.channels < 1 || out.channels > 2) {
    std::free(data);
    out = {};
    return false;
  }
  out.samples.assign(data, data + static_cast<size_t>(frames) * out.channels);
  std::free(data);
  return true;
}

}  // namespace zarn
