// Loaders for the render and audio asset types: textures (PNG), materials (JSON), meshes (OBJ, or
// JSON with vertex arrays or a built-in name), animation clips (JSON) and audio clips (WAV, OGG).
#include <cstring>

#include "engine/assets/resources.h"
#include "engine/audio/audio.h"
#include "engine/render/animation.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace zarn {
namespace {

std::shared_ptr<Texture> LoadTexture(const std::string& path) { return Resources::Load<Texture>(path); }

bool RegisterLoaders() {
  Resources::RegisterLoader<Texture>({".png", ".jpg"}, [](const AssetSource& s) {
    return Texture::FromImageBytes(s.bytes.data(), s.bytes.size(), s.fileName);
  });
  Resources::RegisterLoader<Material>(
      {".json"}, [](const AssetSource& s) { return Material::FromJson(s.bytes, s.fileName, &LoadTexture); });
  Resources::RegisterLoader<Mesh>({".obj", ".json"}, [](const AssetSource& s) {
    return s.fileName.ends_with(".obj") ? Mesh::FromObj(s.bytes, s.fileName)
                                        : Mesh::FromJson(s.bytes, s.fileName);
  });
  Resources::RegisterLoader<AudioClip>({".ogg", ".wav"}, [](const AssetSource& s) {
    return Audio::ClipFromBytes(std::vector<uint8_t>(s.bytes.begin(), s.bytes.end()), s.fileName);
  });
  Resources::RegisterLoader<AnimationClip>(
      {".json"}, [](const AssetSource& s) -> std::shared_ptr<AnimationClip> {
        auto clip = std::make_shared<AnimationClip>();
        if (!FromJson(s.bytes, *clip, s.fileName)) return nullptr;
        if (clip->name.empty()) {
          std::string_view stem = s.resourcePath.substr(s.resourcePath.find_last_of('/') + 1);
          clip->name = std::string(stem);
        }
        return clip;
      });
  return true;
}

[[maybe_unused]] const bool kRegistered = RegisterLoaders();

}  // namespace
}  // namespace zarn
