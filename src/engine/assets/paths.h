// Where the game's files are. Every file the game reads or writes goes through Paths and Files, so a
// port only has to change this module: the assets root (read-only content), resource paths under
// assets/Resources, and the persistent data folder for saves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class Paths {
 public:
  /// $ZARN_ASSETS, else an "assets" folder next to the executable or up to 4 folders above it
  /// (build/<preset>/src/app/), else "./assets". Resolved once.
  static const std::string& AssetsRoot();
  /// The persistent data folder: $ZARN_DATA, else $XDG_DATA_HOME/zarnball, else
  /// ~/.local/share/zarnball. Created on first use.
  static const std::string& DataFolder();
  /// Overrides (tests, platform start-up). An empty string re-resolves on next use.
  static void SetAssetsRoot(std::string root);
  static void SetDataFolder(std::string folder);

  /// An "assets" folder holding Resources/ in `folder` or in one of its 4 nearest parents; empty
  /// when there is none.
  static std::string FindAssetsFolder(const std::string& folder);

  /// AssetsRoot()/relative.
  static std::string Asset(std::string_view relative);
  /// AssetsRoot()/Resources/resourcePath ("LevelPieces/Easy/P1.json").
  static std::string Resource(std::string_view resourcePath);
  /// DataFolder()/name.
  static std::string Data(std::string_view name);
};

class Files {
 public:
  /// Whole file into `out`; false when it is missing or unreadable.
  static bool ReadAll(const std::string& path, std::string& out);
  /// Writes by atomic replace (temporary file, fsync, rename): a failed write leaves the old file.
  /// On failure `error` (if given) says what went wrong.
  static bool WriteAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
  static bool Exists(const std::string& path);
  static bool Remove(const std::string& path);
  /// `path` and everything under it; false when something could not be removed.
  static bool RemoveAll(const std::string& path);
  /// A fresh, empty folder "<prefix>XXXXXX" under $TMPDIR (else /tmp); empty (with `error`) on failure.
  static std::string MakeScratchFolder(std::string_view prefix, std::string* error = nullptr);
  /// Regular files directly in `folder` (names only, sorted by byte value); empty if none.
  static std::vector<std::string> List(const std::string& folder);
};

}  // namespace zarn
