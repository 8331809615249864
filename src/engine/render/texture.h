// Texture: an RGBA8 image shared by materials and sprites. Pixels stay on the CPU side too (textures
// here are small), so tests can read them and the renderer can upload again after a change.
// PNG decoding and encoding go through stb (the shared library Debian ships).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/field_visitor.h"
#include "engine/core/math.h"

namespace zarn {

enum class TextureFilter { Linear, Point };
enum class TextureWrap { Repeat, Clamp };

class Texture : public Asset {
 public:
  Texture();
  Texture(int width, int height, std::vector<uint8_t> rgba);
  /// A 1x1 opaque white texture (what an untextured material samples).
  static std::shared_ptr<Texture> White();
  /// Decodes PNG (or any format stb_image reads) bytes; null (logged with `source`) on failure.
  static std::shared_ptr<Texture> FromImageBytes(const void* data, size_t size, std::string_view source);

  int Width() const { return _width; }
  int Height() const { return _height; }
  const std::vector<uint8_t>& Pixels() const { return _pixels; }
  Color32 GetPixel(int x, int y) const;  ///< y = 0 is the bottom row
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);

  TextureFilter Filter() const { return _filter; }
  void SetFilter(TextureFilter f) {
    _filter = f;
    ++_version;
  }
  TextureWrap Wrap() const { return _wrap; }
  void SetWrap(TextureWrap w) {
    _wrap = w;
    ++_version;
  }
  uint32_t Id() const { return _id; }
  uint32_t Version() const { return _version; }

 private:
  int _width = 0, _height = 0;
  std::vector<uint8_t> _pixels;  // rows bottom-up, as GL samples them
  TextureFilter _filter = TextureFilter::Linear;
  TextureWrap _wrap = TextureWrap::Repeat;
  uint32_t _id;
  uint32_t _version = 1;
};

/// Writes RGBA8 pixels (rows bottom-up) to a PNG file; false (logged) on failure.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp);

}  // namespace zarn
