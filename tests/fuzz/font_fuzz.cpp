// Fuzz target for the font loader: any bytes load as a font or are refused, never a crash; a font
// that loads lays out and rasterises text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/log/log.h"
#include "engine/ui/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zarn::Log::SetStderrEnabled(false), true);
  (void)quiet;
  auto font =
      zarn::Font::FromTtfBytes(std::string(reinterpret_cast<const char*>(data), size), "Fonts/fuzz.ttf");
  if (!font) return 0;
  for (char32_t c : {U'A', U'g', U'0', U'\u00e9'}) {
    font->Advance(c, 32);
    font->Kerning(U'A', c, 32);
    font->Glyph(c, 24);
  }
  return 0;
}
