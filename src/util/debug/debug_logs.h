// DebugLogs: every message the engine logs while it is enabled, kept in order for the developer
// console and the mailed log report. One store per engine, created (and enabled) on first use and
// capturing until the engine goes. It keeps
// the newest MaxRecords: the game logs a few lines a level in every build, so an unbounded store
// grew for as long as the game ran.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"

namespace zarn {

/// The message kinds, numbered as the console's entry templates are.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

LogType LogTypeOf(LogLevel level);

struct LogRecord {
  LogType type = LogType::Log;
  std::string message;
  std::string stackTrace;
};

class DebugLogs {
 public:
  using AddedListener = std::function<void(const LogRecord&)>;
  using ClearedListener = std::function<void()>;

  static constexpr size_t MaxRecords = 5000;

  /// The current engine's store.
  static DebugLogs& Instance();

  DebugLogs();
  ~DebugLogs();
  DebugLogs(const DebugLogs&) = delete;
  DebugLogs& operator=(const DebugLogs&) = delete;

  const std::vector<LogRecord>& Logs() const { return _logs; }
  /// Appends a record (a non-empty stack trace loses its closing line break) and tells the listeners;
  /// past MaxRecords the oldest fifth goes.
  void Add(LogType type, std::string_view message, std::string_view stackTrace = {});
  void ClearLogs();

  bool Enabled() const { return _logId != 0; }
  void SetEnabled(bool enabled);

  /// Returns an id for the matching Remove call.
  int AddOnLogAdded(AddedListener listener);
  int AddOnLogsCleared(ClearedListener listener);
  void RemoveListener(int id);

 private:
  std::vector<LogRecord> _logs;
  std::vector<std::pair<int, AddedListener>> _added;
  std::vector<std::pair<int, ClearedListener>> _cleared;
  int _nextId = 1;
  int _logId = 0;
};

}  // namespace zarn
