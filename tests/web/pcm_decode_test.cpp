// The browser audio device's clip decoder: WAV files of the shapes a tool writes, the game's own
// OGG clips, and the files it must refuse rather than play as noise.
#include "platform/web/pcm_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zarn {
namespace {

// Low byte first, as RIFF files store numbers: 22050 (0x5622) becomes 22 56 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// The size is passed apart from the body so that a test can write a false one. `id` must hold at
// least four characters.
void Chunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body, uint32_t size) {
  b.insert(b.end(), id, id + 4);
  Put32(b, size);
  b.insert(b.end(), body.begin(), body.end());
  // RIFF chunks start on even offsets. The pad byte is not counted in the size: a 3-byte body is
  // written as size 3 followed by 4 bytes.
  if (body.size() & 1) b.push_back(0);
}

// The defaults describe 16-bit mono PCM, so a case names only what it changes. Designated
// initialisers must follow the order of these fields.
struct WavShape {
  uint16_t format = 1, channels = 1, bits = 16;
  uint32_t rate = 22050;
  std::vector<uint8_t> data;
  bool fmtFirst = true;
  bool oddChunkBefore = false;
  uint32_t dataSizeExtra = 0;  ///< a size field claiming more than the file holds
};

std::vector<uint8_t> Wav(const WavShape& w) {
  std::vector<uint8_t> fmt;
  Put16(fmt, w.format);
  Put16(fmt, w.channels);
  Put32(fmt, w.rate);
  // Bytes per second, 44100 for the defaults; the next field is the bytes per frame, 2.
  Put32(fmt, w.rate * w.channels * w.bits / 8);
  Put16(fmt, static_cast<uint16_t>(w.channels * w.bits / 8));
  Put16(fmt, w.bits);
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  if (w.oddChunkBefore) Chunk(body, "LIST", {1, 2, 3}, 3);
  if (w.fmtFirst) Chunk(body, "fmt ", fmt, 16);
  Chunk(body, "data", w.data, static_cast<uint32_t>(w.data.size()) + w.dataSizeExtra);
  if (!w.fmtFirst) Chunk(body, "fmt ", fmt, 16);
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows it, including the WAVE tag, but not the first 8 bytes.
  // `dataSizeExtra` is left out, so only the data chunk claims too much.
  Put32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(PcmDecode, ReadsWavSamplesOfEveryShape) {
  struct Case {
    std::string name;
    WavShape wav;
    std::vector<int16_t> samples;
    int channels;
  };
  // Eight-bit samples are unsigned and are widened as (v - 128) * 256, so 255 gives 32512 and 0
  // gives -32768. In the last case three 16-bit samples make one stereo frame, and the third
  // sample is dropped.
  const Case cases[] = {
      {"16-bit mono", {.data = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80}}, {1, -1, -32768}, 1},
      {"8-bit stereo is centred on 128",
       {.channels = 2, .bits = 8, .data = {128, 255, 0, 129}},
       {0, 127 << 8, -32768, 1 << 8},
       2},
      {"a padded odd chunk before fmt", {.data = {0x10, 0x00}, .oddChunkBefore = true}, {16}, 1},
      {"a size past the end reads what is there",
       {.data = {0x02, 0x00, 0x03, 0x00}, .dataSizeExtra = 1000},
       {2, 3},
       1},
      {"stereo keeps whole frames only", {.channels = 2, .data = {1, 0, 2, 0, 3, 0}}, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    Pcm pcm;
    ASSERT_TRUE(DecodePcm(Wav(c.wav), pcm)) << c.name;
    EXPECT_EQ(pcm.samples, c.samples) << c.name;
    EXPECT_EQ(pcm.channels, c.channels) << c.name;
    EXPECT_EQ(pcm.rate, 22050) << c.name;
  }
}

TEST(PcmDecode, RefusesWhatItCannotPlay) {
  const std::vector<uint8_t> samples = {1, 0, 2, 0};
  std::vector<uint8_t> truncated = Wav({.data = samples});
  // What stays is the 12-byte RIFF header and the 8-byte header of the fmt chunk, with none of its
  // body.
  truncated.resize(20);  // inside the fmt chunk
  // The first four bytes are a real Ogg page signature, so a check of those alone would accept it.
  std::vector<uint8_t> fakeOgg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"float samples", Wav({.format = 3, .bits = 32, .data = samples})},
      {"24-bit samples", Wav({.bits = 24, .data = {1, 2, 3, 4, 5, 6}})},
      {"three channels", Wav({.channels = 3, .data = {1, 0, 2, 0, 3, 0}})},
      {"data before fmt", Wav({.data = samples, .fmtFirst = false})},
      {"no samples", Wav({.data = {}})},
      {"a header cut short", truncated},
      {"an Ogg page that is not Vorbis", fakeOgg},
      {"not audio", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"empty", {}},
  };
  for (const auto& [name, bytes] : cases) {
    Pcm pcm;
    EXPECT_FALSE(DecodePcm(bytes, pcm)) << name;
    // A refused file must not leave partly decoded samples behind.
    EXPECT_TRUE(pcm.samples.empty()) << name;
  }
}

TEST(PcmDecode, ReadsEveryClipTheGameShips) {
  // Counted because a folder without clips would otherwise pass without testing anything.
  int clips = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(ZARN_PROJECT_ASSETS) + "/Resources/Audio")) {
    if (entry.path().extension() != ".ogg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Pcm pcm;
    ASSERT_TRUE(DecodePcm(bytes, pcm)) << entry.path();
    EXPECT_TRUE(pcm.channels == 1 || pcm.channels == 2) << entry.path();
    EXPECT_GT(pcm.rate, 8000) << entry.path();
    EXPECT_GT(pcm.samples.size(), static_cast<size_t>(pcm.rate / 50))
        << entry.path() << ": shorter than 20 ms";
    ++clips;
  }
  EXPECT_GT(clips, 0) << "no OGG clip under Resources/Audio";
}

}  // namespace
}  // namespace zarn
