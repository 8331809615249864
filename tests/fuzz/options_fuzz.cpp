// Fuzz target for the runner's command line and the --levels list: the input, split at newlines, is
// argv. Any words give options or a reason, never a crash; options hold only values in their ranges.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/level_list.h"
#include "app/runner_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> words;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const zarn::LevelRange range{4, 99999};
  std::string error;
  std::optional<zarn::RunnerOptions> o = zarn::ParseRunnerOptions(words, range, &error);
  if (o.has_value() == !error.empty()) std::abort();
  if (o) {
    for (int l : o->levels)
      if (l < -range.bonusLevels || l > range.lastLevel) std::abort();
    if (o->session.level && (*o->session.level < -range.bonusLevels || *o->session.level > range.lastLevel))
      std::abort();
    if (!(o->timeout > 0 && o->timeout <= 1e6) || o->width < 1 || o->height < 1) std::abort();
    if (o->haveLevels && !o->autopilot) std::abort();
    if ((o->takeContinue || o->multiplyGems) && !o->autopilot) std::abort();
  }
  error.clear();
  std::optional<std::vector<int>> list = zarn::ParseLevelList(text, &error);
  if (list.has_value() == !error.empty()) std::abort();
  return 0;
}
