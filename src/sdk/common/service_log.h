// What every stand-in service received, one JSON line per event in "analytics.jsonl" in the data
// folder: {"time", "service", "event", "params"}. This is how a developer sees exactly what each
// outside service would have got. Each engine also keeps its last entries in memory, for tests. The
// file is rotated at a size cap, keeping one previous file ("analytics.jsonl.1"), so it never grows
// without end.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::sdk {

struct ServiceEvent {
  std::string service;
  std::string event;
  nlohmann::json params;  // object; empty object when none
};

class ServiceLog {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr size_t kMaxFileBytes = size_t{4} << 20;

  /// Overrides the data folder (default: the engine's, Paths::DataFolder()); empty: write no files.
  static void SetDataFolder(std::string folder);
  static std::string DataFolder();
  /// Path of a file in the data folder; empty when there is no data folder.
  static std::string DataFile(std::string_view name);

  static void Append(std::string_view service, std::string_view event, nlohmann::json params = nullptr);
  /// The current engine's most recent entries (at most 512), oldest first.
  static const std::vector<ServiceEvent>& Recent();
  /// Recent entries of one service and event name.
  static std::vector<ServiceEvent> Find(std::string_view service, std::string_view event);
  static void ClearRecent();
};

/// Appends `line` and a newline to `path`. When that would take the file past `maxBytes`, the file
/// first becomes "<path>.1" (replacing the one before), so at most about twice the cap stays on disk.
/// False when the file cannot be written.
bool AppendRotating(const std::string& path, std::string_view line, size_t maxBytes);

}  // namespace zarn::sdk
