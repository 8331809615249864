// Fuzz target for the level-file reader: any input is either refused with a reason or yields a level
// that our writer re-encodes to a file reading back as the same level.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "game/levels/level_file_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn::LevelMeta level;
  std::string error;
  if (!zarn::DecodeLevelFile(std::span(data, size), level, error)) {
    if (error.empty()) std::abort();  // every refusal carries its reason
    return 0;
  }
  zarn::LevelMeta again;
  if (!zarn::DecodeLevelFile(zarn::EncodeLevelFile(level), again, error) || !(again == level)) std::abort();
  return 0;
}
