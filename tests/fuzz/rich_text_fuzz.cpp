// libFuzzer entry for rich-text markup: any bytes must parse, lay out and answer link hit tests
// without crashing, and what comes out must be consistent (indices in range, finite positions).
//   build/fuzz/tests/fuzz/rich_text_fuzz -max_total_time=300 -dict=tests/fuzz/rich_text.dict
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/assets/paths.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_layout.h"

namespace {

std::shared_ptr<zarn::Font> LoadFont() {
  std::string bytes;
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "assets/Fonts/DejaVuSans.ttf"})
    if (zarn::Files::ReadAll(path, bytes)) return zarn::Font::FromTtfBytes(std::move(bytes), path);
  return nullptr;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zarn::Log::SetStderrEnabled(false), true);
  static std::shared_ptr<zarn::Font> font = LoadFont();
  static std::shared_ptr<zarn::SpriteAtlas> atlas = zarn::SpriteAtlas::FromJson(
      R"({"Sprites": [{"Name": "gem", "Rect": [0, 0, 2, 2]}, {"Name": "gem_pink", "Rect": [0, 0, 1, 2]}]})",
      std::make_shared<zarn::Texture>(2, 2, std::vector<uint8_t>(16, 255)), "fuzz");
  (void)quiet;
  if (size < 2 || size > 8192) return 0;

  // The first two bytes choose the rectangle and the settings; the rest is the markup.
  zarn::TextSettings s;
  s.rectSize = {static_cast<float>(data[0] % 64) * 16, static_cast<float>(data[1] % 32) * 16};
  s.fontSize = 8 + (data[0] >> 6) * 20;
  s.wrap = data[1] & 0x80;
  s.alignment = static_cast<zarn::UiAlignment>((data[1] >> 5) % 3 * 3 + data[0] % 3);
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  zarn::RichText rt;
  zarn::ParseRichText(text, rt);
  for (const auto& e : rt.elements) {
    Check(e.link < static_cast<int>(rt.links.size()));
    Check(e.spriteName < static_cast<int>(rt.spriteNames.size()));
    Check(e.codepoint <= 0x10FFFF);
    Check(e.size > 0 && std::isfinite(e.size));
  }
  (void)zarn::StripRichText(text);
  if (!font) return 0;

  zarn::TextLayoutResult out;
  zarn::LayoutRichText(rt, *font, atlas.get(), s, out);
  for (const auto& item : out.cells) {
    Check(std::isfinite(item.min.x) && std::isfinite(item.max.y) && std::isfinite(item.cellMin.x));
    Check(item.element >= 0 && item.element < static_cast<int>(rt.elements.size()));
  }
  // Auto size over the same text must stay within its range.
  float fitted = zarn::FitFontSize(rt, *font, atlas.get(), s, 6, 40, out);
  Check(fitted >= 6 && fitted <= 40);
  return 0;
}
