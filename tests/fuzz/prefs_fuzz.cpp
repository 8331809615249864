// Fuzz target for the prefs store file: any bytes load (whole, entry by entry, or recovered from a
// damaged file moved aside, over the backup of the previous input) without crashing; what loaded
// saves, and the saved file loads back to the same store and saves byte for byte the same again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/paths.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    zarn::Log::SetStderrEnabled(false);
    auto p = std::filesystem::temp_directory_path() / ("zarn_prefs_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return folder;
}

std::string Read(const std::string& path) {
  std::string out;
  zarn::Files::ReadAll(path, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = Folder() + "/prefs.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  zarn::Prefs::Open(file);  // loads, drops bad entries, or moves a corrupt file aside
  zarn::Prefs::SetInt("fuzz marker", zarn::Prefs::GetInt("fuzz marker") == 1 ? 2 : 1);
  if (!zarn::Prefs::Save()) std::abort();
  const std::string saved = Read(file);
  zarn::Prefs::Open(file);
  if (zarn::Prefs::Dirty()) std::abort();
  // Marked dirty with the same content: the saved file loads losslessly, so it saves the same bytes.
  const int marker = zarn::Prefs::GetInt("fuzz marker");
  zarn::Prefs::SetInt("fuzz marker", marker + 1);
  zarn::Prefs::SetInt("fuzz marker", marker);
  if (!zarn::Prefs::Save() || Read(file) != saved) std::abort();
  // Each damaged input is kept aside under a fresh name; the backup stays, for the next input.
  for (const std::string& name : zarn::Files::List(Folder()))
    if (name.rfind("prefs.json.corrupt", 0) == 0) std::filesystem::remove(Folder() + "/" + name);
  return 0;
}
