/*
 * Supplies the level code with piece templates, texts and the data folder, choosing on each call
 * between the engine's resources and a source that was installed in their place.
 */
#include "game/levels/level_assets.h"

#include "engine/assets/paths.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"

namespace zarn {
namespace {

class EngineLevelAssets : public LevelAssetSource {
 public:
  std::vector<LevelPieceTemplate> LoadPieces(std::string_view folder) override {
    std::vector<LevelPieceTemplate> out;
    // A template's root carries its file's name, which is the name levels store.
    for (auto& t : Resources::LoadAll<Template>(folder)) out.push_back({t->Name(), t});
    return out;
  }
  std::optional<std::string> LoadText(std::string_view path) override {
    auto text = Resources::Load<TextAsset>(path);
    if (!text) return std::nullopt;
    return text->Text();
  }
  std::string DataFolder() override { return Paths::DataFolder(); }
};

// Borrowed, so whoever installs a source must keep it alive until it is replaced or reset with
// nullptr.
LevelAssetSource* g_override = nullptr;

}  // namespace

LevelAssetSource& LevelAssets() {
  static EngineLevelAssets engineAssets;
  return g_override ? *g_override : engineAssets;
}

void SetLevelAssets(LevelAssetSource* source) { g_override = source; }

}  // namespace zarn
