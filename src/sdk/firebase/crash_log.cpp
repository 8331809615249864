/*
 * Keeps masked breadcrumb lines in a bounded deque and appends them to a rotating file in
 * ServiceLog's data folder. Lines come from direct calls or, once attached, from a listener on the
 * engine's log.
 */
#include "sdk/firebase/crash_log.h"

#include "engine/log/log.h"
#include "sdk/common/secrets.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
constexpr size_t kRecent = 200;
struct State {
  std::deque<std::string> recent;
  // Negative while detached, otherwise the id that RemoveListener needs.
  int listener = -1;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void CrashReportLog::Log(std::string_view raw) {
  // The crash report is mailed and uploaded: keys, ad units and the advertising id never go in whole.
  const std::string message = Secrets::Mask(raw);
  auto& r = S().recent;
  if (r.size() == kRecent) r.pop_front();
  r.emplace_back(message);
  std::string path = ServiceLog::DataFile(kFileName);
  if (path.empty()) return;
  AppendRotating(path, message, kMaxFileBytes);
}

void CrashReportLog::AttachToEngineLog() {
  if (S().listener >= 0) return;
  S().listener = zarn::Log::AddListener([](LogLevel level, std::string_view message) {
    if (level >= LogLevel::Warning)
      CrashReportLog::Log(std::string(LogLevelName(level)) + ": " + std::string(message));
  });
}

const std::deque<std::string>& CrashReportLog::Recent() { return S().recent; }

void CrashReportLog::Reset() {
  // Detach before the wipe: with the id lost, a later attach would add a second listener and
  // double the lines.
  if (S().listener >= 0) zarn::Log::RemoveListener(S().listener);
  S() = State();
}

}  // namespace zarn::sdk
