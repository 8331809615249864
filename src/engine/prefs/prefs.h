// The persistent key/value store: typed int, float and string values by key. Values live in memory
// and are written to one file in the data folder by atomic replace (temporary file, flush, rename)
// at the end of a frame in which something changed, on focus loss and at exit. Each file that
// loads is copied to "<file>.bak". One bad entry is dropped alone; a file that does not parse is
// logged and moved aside ("<file>.corrupt", else ".corrupt.2", ...: none is ever overwritten), and
// the store starts from the backup with every entry the damaged file still holds laid over it. A
// file that exists but cannot be read is never written over: the game plays on defaults without
// saving. A store too large to load again is not saved. A file that cannot be written is logged
// once, then at most once a minute.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace zarn {

class Prefs {
 public:
  /// A larger store file is treated as corrupt, and a larger store is not saved; real ones are a few
  /// kilobytes.
  static constexpr size_t kMaxFileBytes = size_t{1} << 20;

  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  /// Refused (logged, the old value kept) outside the key's declared range.
  static void SetInt(std::string_view key, int value);
  /// Refused (logged, the old value kept) when not finite: JSON has no NaN or infinity.
  static void SetFloat(std::string_view key, float value);
  /// The values `key` may hold, for keys whose value feeds arithmetic. A value outside, set or
  /// loaded (also one already in the store), is refused and logged.
  static void DeclareIntRange(std::string_view key, int lo, int hi);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  /// Writes now if anything changed since the last save; false when the write failed (logged the
  /// first time, then at most once a minute while it keeps failing).
  static bool Save();
  /// Save, unless the last attempt failed less than a minute ago (then false without trying).
  static bool SaveIfDue();
  /// The last save failed; nothing written since has reached the file.
  static bool SaveFailing();
  /// The file exists but could not be read: nothing is saved this session, so it keeps what it holds.
  static bool SavingDisabled();
  /// Seconds of a monotonic clock for the once-a-minute rule; empty: the steady clock (tests).
  static void SetClockForTests(std::function<double()> seconds);
  /// Switches to the store file at `path`, loading it (tests use a temporary folder).
  static void Open(const std::string& path);
  /// Forgets everything in memory without touching the file (tests).
  static void ResetForTests();
  static const std::string& FilePath();
  static bool Dirty();
};

/// Saves the store at the end of every frame that changed it (after a failure, once a minute), on
/// focus loss, on pause and when the engine shuts down. The app adds one to its engine.
class PrefsAutoSave : public EngineSystem {
 public:
  void OnFrameEnd() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;
  void OnShutdown() override;
};

}  // namespace zarn
