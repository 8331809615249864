#include "engine/render/texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/log/log.h"

namespace zarn {
namespace {
std::atomic<uint32_t> gNextTextureId{1};
}

Texture::Texture() : _id(gNextTextureId++) {}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba) : Texture() {
  SetPixels(width, height, std::move(rgba));
}

std::shared_ptr<Texture> Texture::White() {
  static std::shared_ptr<Texture> white = [] {
    auto t = std::make_shared<Texture>(1, 1, std::vector<uint8_t>{255, 255, 255, 255});
    t->SetAssetPath("Builtin/White");
    return t;
  }();
  return white;
}

namespace {

// The assets are PNG and JPEG. stb_image also reads PNM, PSD, PIC, GIF, HDR and TGA, whose decoders
// do not hold up to broken files (a 16-byte PNM header crashed it), so only the two are passed on.
// stb_image sizes its buffers by the chunk lengths a PNG claims (a 1.7 KB file made it ask for 2 GB),
// so every chunk must lie inside the file before the decoder sees it.
bool PngChunksFit(const unsigned char* b, size_t size) {
  size_t pos = 8;
  while (pos < size) {
    if (size - pos < 12) return false;  // a chunk cut short
    const size_t length =
        (size_t{b[pos]} << 24) | (size_t{b[pos + 1]} << 16) | (size_t{b[pos + 2]} << 8) | b[pos + 3];
    if (length > size - pos - 12) return false;
    if (std::memcmp(b + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + length;
  }
  return true;
}

bool IsPngOrJpeg(const void* data, size_t size) {
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto* b = static_cast<const unsigned char*>(data);
  if (size >= sizeof kPng && std::memcmp(b, kPng, sizeof kPng) == 0) return PngChunksFit(b, size);
  return size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

}  // namespace

std::shared_ptr<Texture> Texture::FromImageBytes(const void* data, size_t size, std::string_view source) {
  if (!IsPngOrJpeg(data, size)) {
    Log::Error("Texture",
               std::string(source) + ": not a PNG or JPEG image (or a PNG whose chunks run past its end)");
    return nullptr;
  }
  int w = 0, h = 0, channels = 0;
  // The header says how much the decode will take: a small file may claim gigabytes of pixels.
  constexpr int kMaxSide = 8192;
  if (size > static_cast<size_t>(INT32_MAX) ||
      (stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &channels) &&
       (w > kMaxSide || h > kMaxSide))) {
    Log::Error("Texture",
               std::string(source) + ": image larger than " + std::to_string(kMaxSide) + " pixels a side");
    return nullptr;
  }
  stbi_set_flip_vertically_on_load_thread(1);
  unsigned char* px =
      stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &channels, 4);
  if (!px) {
    Log::Error("Texture", std::string(source) + ": cannot decode image (" + stbi_failure_reason() + ")");
    return nullptr;
  }
  std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  auto t = std::make_shared<Texture>(w, h, std::move(rgba));
  t->SetAssetPath(std::string(source));
  return t;
}

Color32 Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return {0, 0, 0, 0};
  const uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    Log::Error("Texture",
               "SetPixels: size does not match " + std::to_string(width) + "x" + std::to_string(height));
    width = height = 1;
    rgba = {255, 0, 255, 255};
  }
  _width = width;
  _height = height;
  _pixels = std::move(rgba);
  ++_version;
}

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp) {
  // PNG rows run top-down; ours run bottom-up.
  stbi_flip_vertically_on_write(1);
  int ok = stbi_write_png(path.c_str(), width, height, 4, rgbaBottomUp, width * 4);
  stbi_flip_vertically_on_write(0);
  if (!ok) {
    Log::Error("Screenshot", "cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace zarn
