/*
 * Filters log messages by level and sends the rest to stderr and to the registered listeners.
 * Everything funnels into Log::Write: the overloads with a source and the timestamped D() build
 * one line of text first and then pass it on. Level, mute flag and listeners sit in a single
 * process-wide LogState. LogCapture is itself a listener, registered for as long as it lives.
 */
#include "engine/log/log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace zarn {
namespace {

struct LogState {
  std::vector<std::pair<int, Log::Listener>> listeners;
  int nextId = 1;
  bool dispatching = false;
  bool stderrEnabled = true;
  LogLevel minimum = LogLevel::Info;
  LogState() {
    if (const char* env = std::getenv("ZARN_LOG"); env && std::strcmp(env, "debug") == 0)
      minimum = LogLevel::Debug;
  }
};

LogState& State() {
  // Built on first use, so logging works even from static initializers; ZARN_LOG is read at that
  // moment and not again.
  static LogState state;
  return state;
}

void WriteSourced(LogLevel level, std::string_view source, std::string_view message) {
  std::string line;
  line.reserve(source.size() + message.size() + 3);
  line += '[';
  line += source;
  line += "] ";
  line += message;
  Log::Write(level, line);
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  if (level < s.minimum) return;
  if (s.stderrEnabled) {
    std::fprintf(stderr, "%-7s %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
                 message.data());
  }
  // A listener that logs comes back in here; stopping after stderr keeps it from calling itself
  // without end.
  if (s.dispatching) return;
  s.dispatching = true;
  // Index loop: a listener may add or remove listeners.
  for (size_t i = 0; i < s.listeners.size(); ++i) {
    // The copy keeps the function alive while it runs, since adding a listener can reallocate the
    // vector and removing one can destroy its entry.
    Listener listener = s.listeners[i].second;
    listener(level, message);
  }
  s.dispatching = false;
}

void Log::Info(std::string_view source, std::string_view message) {
  WriteSourced(LogLevel::Info, source, message);
}
void Log::Warning(std::string_view source, std::string_view message) {
  WriteSourced(LogLevel::Warning, source, message);
}
void Log::Error(std::string_view source, std::string_view message) {
  WriteSourced(LogLevel::Error, source, message);
}

int Log::AddListener(Listener listener) {
  LogState& s = State();
  s.listeners.emplace_back(s.nextId, std::move(listener));
  return s.nextId++;
}

void Log::RemoveListener(int id) {
  auto& l = State().listeners;
  for (auto it = l.begin(); it != l.end(); ++it) {
    if (it->first == id) {
      l.erase(it);
      return;
    }
  }
}

std::string Log::FormatTimestamp(int hour, int minute, int second, double fraction) {
  // Cut to four digits: 0.98765 gives 9876, and 1.0 is held at 9999 so that the field cannot grow
  // to five.
  int ticks = static_cast<int>(fraction * 10000);
  if (ticks < 0) ticks = 0;
  if (ticks > 9999) ticks = 9999;
  char buf[32];
  // "HH:mm:ss:mm.ffff": the minutes appear twice, as the format has always written them.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%02d.%04d", hour, minute, second, minute, ticks);
  return buf;
}

void Log::D(std::string_view tag, std::string_view msg) {
  if (!IsDebug) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // to_time_t may round up, which makes this negative; FormatTimestamp then writes 0000.
  const double fraction =
      std::chrono::duration<double>(now.time_since_epoch()).count() - static_cast<double>(t);
  std::string line = "[" + FormatTimestamp(local.tm_hour, local.tm_min, local.tm_sec, fraction) + "] [";
  line += tag;
  line += "] ";
  line += msg;
  Write(LogLevel::Info, line);
}

void Log::SetMinimumLevel(LogLevel level) { State().minimum = level; }
bool Log::Enabled(LogLevel level) { return level >= State().minimum; }
void Log::SetStderrEnabled(bool enabled) { State().stderrEnabled = enabled; }

LogCapture::LogCapture() {
  // The lambda holds this, so the object must stay at its address and the destructor must
  // unregister it.
  _id = Log::AddListener([this](LogLevel, std::string_view message) {
    _text += message;
    _text += '\n';
  });
}

LogCapture::~LogCapture() { Log::RemoveListener(_id); }

// Messages are joined by newlines, so a fragment may span two of them; an empty fragment always
// matches.
bool LogCapture::Contains(std::string_view fragment) const {
  return _text.find(fragment) != std::string::npos;
}

}  // namespace zarn
