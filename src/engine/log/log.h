// The engine's log. Every message reaches stderr (unless muted) and every listener, which is how the
// developer console and the crash log see what was logged. Lines name their source in brackets:
// Log::Info("PlayerManager", "ResetCollectedGems") logs "[PlayerManager] ResetCollectedGems".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zarn {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* LogLevelName(LogLevel level);

class Log {
 public:
  using Listener = std::function<void(LogLevel, std::string_view message)>;

  static void Write(LogLevel level, std::string_view message);
  static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  /// "[source] message".
  static void Info(std::string_view source, std::string_view message);
  static void Warning(std::string_view source, std::string_view message);
  static void Error(std::string_view source, std::string_view message);

  /// Returns an id for RemoveListener. Listeners may log; such nested messages reach stderr only.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  /// Messages below this level are dropped before stderr and listeners (default Info; ZARN_LOG=debug).
  static void SetMinimumLevel(LogLevel level);
  /// Whether a message of `level` would be kept: frequent traces skip building their text otherwise.
  static bool Enabled(LogLevel level);
  /// Keeps messages off stderr (tests and benchmarks); listeners still hear them.
  static void SetStderrEnabled(bool enabled);

  /// Developer trace lines: only while IsDebug (nothing in the game sets it), written as plain log
  /// lines "[<local time in TimestampFormat>] [tag] msg".
  static inline bool IsDebug = false;
  static constexpr const char* TimestampFormat = "HH:mm:ss:mm.ffff";
  static void D(std::string_view tag, std::string_view msg);
  /// TimestampFormat for a local time of day (fractional seconds cut, not rounded, to four digits).
  static std::string FormatTimestamp(int hour, int minute, int second, double fraction);
};

/// Collects messages while alive; for tests that check what was logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  bool Contains(std::string_view fragment) const;
  const std::string& Text() const { return _text; }

 private:
  int _id;
  std::string _text;
};

}  // namespace zarn
