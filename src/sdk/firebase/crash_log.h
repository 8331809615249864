// The crash-report log stand-in: breadcrumb lines that a crash report would carry, appended to
// "crash_log.txt" in the data folder (rotated at a size cap, one previous file kept) and kept (the
// last 200) in memory.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace zarn::sdk {

class CrashReportLog {
 public:
  static constexpr const char* kFileName = "crash_log.txt";
  static constexpr size_t kMaxFileBytes = size_t{1} << 20;
  static void Log(std::string_view message);
  /// Forwards every warning and error of the engine's log here; idempotent.
  static void AttachToEngineLog();
  static const std::deque<std::string>& Recent();
  static void Reset();
};

}  // namespace zarn::sdk
