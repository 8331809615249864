// Fuzz target for the JSON assets read at start-up: meshes, materials, skins and sprite atlases. The
// first byte picks the reader, the rest is the file. Any text gives an asset or a logged refusal,
// never a crash, and a mesh that loads has indices within its vertices.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/assets/json.h"
#include "engine/log/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/ui/sprite.h"
#include "play/ball/skin_data.h"

namespace {

std::shared_ptr<zarn::Texture> NoTexture(const std::string&) { return zarn::Texture::White(); }

template <class T>
void ReadSkin(const zarn::Json& json) {
  T skin;
  zarn::FromJson(json, skin, "Skins/fuzz.json");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zarn::Log::SetStderrEnabled(false), true);
  (void)quiet;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      if (auto mesh = zarn::Mesh::FromJson(text, "Meshes/fuzz.json")) {
        const size_t vertices = mesh->Vertices().size();
        for (uint32_t i : mesh->Indices())
          if (i >= vertices) std::abort();
      }
      break;
    case 1:
      zarn::Material::FromJson(text, "Materials/fuzz.json", NoTexture);
      break;
    case 2: {
      zarn::Json json;
      if (!zarn::ParseJson(text, "Skins/fuzz.json", json) || !json.is_object()) break;
      ReadSkin<zarn::BallSkinData>(json);
      ReadSkin<zarn::PlayerSkinData>(json);
      ReadSkin<zarn::HoleSkinData>(json);
      break;
    }
    case 3:
      zarn::SpriteAtlas::FromJson(text, zarn::Texture::White(), "Atlases/fuzz.json");
      break;
  }
  return 0;
}
