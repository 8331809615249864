/*
 * Collects log messages in one ordered list and passes each new record to subscribers. While
 * enabled, a listener on Log feeds Add, which trims the list, appends the record and then calls
 * the added listeners. Clearing empties the list before its own listeners run, so they see an
 * empty store.
 */
#include "util/debug/debug_logs.h"

#include "engine/core/engine.h"

namespace zarn {

// Assert and Exception never result from a log level; those kinds enter through a direct Add.
LogType LogTypeOf(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return LogType::Error;
    case LogLevel::Warning:
      return LogType::Warning;
    default:
      return LogType::Log;
  }
}

DebugLogs& DebugLogs::Instance() { return Engine::Get().State<DebugLogs>(); }

DebugLogs::DebugLogs() { SetEnabled(true); }

DebugLogs::~DebugLogs() { SetEnabled(false); }

void DebugLogs::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  if (!enabled) {
    Log::RemoveListener(_logId);
    // Enabled() tests this id, so zeroing it lets a later SetEnabled(true) register again.
    _logId = 0;
    return;
  }
  _logId =
      Log::AddListener([this](LogLevel level, std::string_view message) { Add(LogTypeOf(level), message); });
}

void DebugLogs::Add(LogType type, std::string_view message, std::string_view stackTrace) {
  LogRecord r{type, std::string(message), std::string(stackTrace)};
  if (!r.stackTrace.empty()) r.stackTrace.pop_back();
  // A fifth at a time, so the erase's shift is paid once per MaxRecords / 5 messages.
  if (_logs.size() >= MaxRecords) _logs.erase(_logs.begin(), _logs.begin() + MaxRecords / 5);
  // At 5000 records the trim removes 1000, so this append makes 4001.
  _logs.push_back(std::move(r));
  // A copy: a listener that logs grows _logs under a reference. Index loop: listeners may subscribe.
  const LogRecord copy = _logs.back();
  for (size_t i = 0; i < _added.size(); ++i) {
    // The function is copied because a listener that subscribes may reallocate _added while it
    // runs.
    AddedListener l = _added[i].second;
    l(copy);
  }
}

void DebugLogs::ClearLogs() {
  _logs.clear();
  for (size_t i = 0; i < _cleared.size(); ++i) {
    ClearedListener l = _cleared[i].second;
    l();
  }
}

int DebugLogs::AddOnLogAdded(AddedListener listener) {
  _added.emplace_back(_nextId, std::move(listener));
  return _nextId++;
}

int DebugLogs::AddOnLogsCleared(ClearedListener listener) {
  _cleared.emplace_back(_nextId, std::move(listener));
  return _nextId++;
}

void DebugLogs::RemoveListener(int id) {
  // Both lists draw ids from one counter, so an id matches at most one entry.
  std::erase_if(_added, [id](const auto& p) { return p.first == id; });
  std::erase_if(_cleared, [id](const auto& p) { return p.first == id; });
}

}  // namespace zarn
