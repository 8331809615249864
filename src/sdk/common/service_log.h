// What every stand-in service received, one JSON line per event in "analytics.jsonl" in the data
// folder: {"time", "service", "event", "params"}. This is how a developer sees exactly what each
// outside service would have got. The last entries are also kept in memory for tests.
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

  /// Overrides the data folder (default: the engine's, Paths::DataFolder()); empty: write no files.
  static void SetDataFolder(std::string folder);
  static std::string DataFolder();
  /// Path of a file in the data folder; empty when there is no data folder.
  static std::string DataFile(std::string_view name);

  static void Append(std::string_view service, std::string_view event, nlohmann::json params = nullptr);
  /// The most recent entries (at most 512), oldest first.
  static const std::vector<ServiceEvent>& Recent();
  /// Recent entries of one service and event name.
  static std::vector<ServiceEvent> Find(std::string_view service, std::string_view event);
  static void ClearRecent();
};

}  // namespace zarn::sdk
