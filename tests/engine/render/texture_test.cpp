#include "engine/render/texture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/log/log.h"

namespace zarn {
namespace {

// A PNG signature and IHDR chunk claiming `w` x `h` pixels: the header alone tells the decoder how
// much to allocate.
std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h})
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  for (uint8_t v : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(v);  // RGBA8, then a CRC stbi does not check
  return b;
}

TEST(Texture, ImagesPastTheSideCapAreRefusedBeforeDecoding) {
  const std::vector<uint8_t> rgba(2 * 3 * 4, 200);
  std::vector<uint8_t> png;
  auto append = [](void* out, void* data, int n) {
    auto* bytes = static_cast<uint8_t*>(data);
    static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), bytes,
                                                    bytes + n);
  };
  ASSERT_NE(stbi_write_png_to_func(append, &png, 2, 3, 4, rgba.data(), 2 * 4), 0);
  auto small = Texture::FromImageBytes(png.data(), png.size(), "Textures/Small.png");
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->Width(), 2);
  EXPECT_EQ(small->Height(), 3);
  for (auto [w, h] : {std::pair{8193u, 1u}, std::pair{1u, 8193u}, std::pair{16000u, 16000u}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const std::vector<uint8_t> header = PngHeader(w, h);
    LogCapture log;
    EXPECT_EQ(Texture::FromImageBytes(header.data(), header.size(), "Textures/Huge.png"), nullptr);
    EXPECT_TRUE(log.Contains("[Texture] Textures/Huge.png: image larger than 8192 pixels a side"))
        << log.Text();
  }
}

// The fuzzer's find: a 16-byte PNM header crashed stb_image's PNM decoder. Only PNG and JPEG reach it.
TEST(Texture, OnlyPngAndJpegReachTheDecoder) {
  const std::string pnm = "P55555\f55\r55555\r";
  const std::string gif = "GIF89a\x01\x00\x01\x00";
  for (const std::string& bytes : {pnm, gif, std::string("BM"), std::string()}) {
    LogCapture log;
    EXPECT_EQ(Texture::FromImageBytes(bytes.data(), bytes.size(), "Textures/Odd.png"), nullptr) << bytes;
    EXPECT_TRUE(log.Contains("[Texture] Textures/Odd.png: not a PNG or JPEG image")) << log.Text();
  }
}

// The fuzzer's other find: a small PNG whose data chunk claims more bytes than the file holds made
// stb_image ask for gigabytes. A PNG reaches the decoder only when its chunks fit in the file.
TEST(Texture, APngWhoseChunksRunPastItsEndIsRefused) {
  std::vector<uint8_t> png = PngHeader(64, 64);
  const uint8_t idat[] = {0x00, 0x02, 0xC0, 0x49, 'I', 'D', 'A', 'T', 0x78, 0xDA};  // claims 180 KB
  png.insert(png.end(), std::begin(idat), std::end(idat));
  LogCapture log;
  EXPECT_EQ(Texture::FromImageBytes(png.data(), png.size(), "Textures/Short.png"), nullptr);
  EXPECT_TRUE(log.Contains("chunks run past its end")) << log.Text();
}

}  // namespace
}  // namespace zarn
