// libFuzzer entry for gameplay recordings: any bytes are read or refused without crashing, and what
// is read writes back to a text that reads again to the same recording.
//   build/fuzz/tests/fuzz/recording_fuzz -max_total_time=300 -dict=tests/fuzz/recording.dict
//   CORPUS_DIR tests/data/recordings
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/recorder/recording_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<zarn::Recording> r = zarn::ParseRecording(text, &error);
  if (!r) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string written = zarn::WriteRecording(*r);
  std::optional<zarn::Recording> again = zarn::ParseRecording(written, &error);
  if (!again || again->gameVersion != r->gameVersion || again->runs.size() != r->runs.size()) std::abort();
  for (size_t i = 0; i < r->runs.size(); ++i)
    if (!(again->runs[i] == r->runs[i])) std::abort();
  return 0;
}
