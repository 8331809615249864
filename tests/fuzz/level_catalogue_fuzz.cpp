// Fuzz target for the level catalogue: any text is read (wrong members logged, the rest used) into
// the creator, which then answers every premade level; what was read writes out and reads back as
// the same catalogue.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/assets/json.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "game/levels/level_creator.h"

namespace {

class Assets : public zarn::LevelAssetSource {
 public:
  std::string text;
  std::vector<zarn::LevelPieceTemplate> LoadPieces(std::string_view folder) override {
    std::string name(folder.substr(folder.rfind('/') + 1));
    return {{name + "_0", nullptr}, {name + "_1", nullptr}};
  }
  std::optional<std::string> LoadText(std::string_view) override { return text; }
  std::string folder;
  std::string DataFolder() override { return folder; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Assets* assets = [] {
    zarn::Log::SetStderrEnabled(false);
    auto* a = new Assets();
    a->folder =
        (std::filesystem::temp_directory_path() / ("zarn_catalogue_fuzz_" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(a->folder);
    zarn::SetLevelAssets(a);
    return a;
  }();
  static zarn::Engine* engine = new zarn::Engine();
  static zarn::LevelCreator* creator = engine->CreateNode("LevelCreator")->AddComponent<zarn::LevelCreator>();
  assets->text.assign(reinterpret_cast<const char*>(data), size);
  creator->Init();
  for (int level = -creator->PremadeBonusLevelCount();
       level < creator->PremadeNormalLevelCount() && level < 64; ++level)
    if (creator->GetLevelMeta(level).Level != level) std::abort();

  zarn::GameLevelMeta catalogue;
  if (!zarn::FromJson(assets->text, catalogue, "fuzz")) return 0;
  zarn::GameLevelMeta again;
  if (!zarn::FromJson(zarn::ToJson(catalogue), again, "again") || !(again == catalogue)) std::abort();
  return 0;
}
