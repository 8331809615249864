// Fuzz target for the image loader behind its cap: any bytes (PNG or another format stb_image reads)
// decode to an image within the side cap or are refused, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/log/log.h"
#include "engine/render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zarn::Log::SetStderrEnabled(false), true);
  (void)quiet;
  if (auto t = zarn::Texture::FromImageBytes(data, size, "Textures/fuzz.png"))
    if (t->Width() < 1 || t->Height() < 1 || t->Width() > 8192 || t->Height() > 8192) std::abort();
  return 0;
}
