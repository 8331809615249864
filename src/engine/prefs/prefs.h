// The persistent key/value store: typed int, float and string values by key. Values live in memory
// and are written to one file in the data folder by atomic replace (temporary file, flush, rename)
// at the end of a frame in which something changed, on focus loss and at exit. A corrupt file is
// logged, moved aside ("<file>.corrupt") and the store starts from defaults.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace zarn {

class Prefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  /// Writes now if anything changed since the last save; false (logged) when the write failed.
  static bool Save();
  /// Switches to the store file at `path`, loading it (tests use a temporary folder).
  static void Open(const std::string& path);
  /// Forgets everything in memory without touching the file (tests).
  static void ResetForTests();
  static const std::string& FilePath();
  static bool Dirty();
};

/// Saves the store at the end of every frame that changed it, on focus loss, on pause and when the
/// engine shuts down. The app adds one to its engine.
class PrefsAutoSave : public EngineSystem {
 public:
  void OnFrameEnd() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;
  void OnShutdown() override;
};

}  // namespace zarn
