// Where LevelCreator gets its piece templates, its catalogue text and its data folder. The default
// goes to the engine's resources and data folder; tests and tools install their own source so they
// do not depend on the shipped content.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/field_visitor.h"

namespace zarn {

/// A piece template as the generator sees it: its name (the file name in its folder, which is what
/// levels store) and the loaded template, which the level runtime instantiates.
struct LevelPieceTemplate {
  std::string Name;
  std::shared_ptr<Asset> Template;
};

class LevelAssetSource {
 public:
  virtual ~LevelAssetSource() = default;
  /// Piece templates directly in a resource folder ("LevelPieces/Easy"), sorted by name.
  virtual std::vector<LevelPieceTemplate> LoadPieces(std::string_view folder) = 0;
  /// A text resource ("LevelJson/ActualLevelData_C"); nullopt when it is missing.
  virtual std::optional<std::string> LoadText(std::string_view path) = 0;
  /// The persistent data folder, without a trailing slash.
  virtual std::string DataFolder() = 0;
};

/// The source every LevelCreator reads from.
LevelAssetSource& LevelAssets();
/// Replaces it (tests, tools); nullptr restores the engine-backed default. Not owned.
void SetLevelAssets(LevelAssetSource* source);

}  // namespace zarn
