// skin_pictures: draws the panel picture of every skin record (Resources/SkinData) with the game's
// own renderer, headless: the ball template with the skin's texture, the skin's character template
// in its colour, or the hole (mask, rim, pit and cut ground, as in the game scene) with the skin's
// pit texture. Each is drawn twice, over black and over white, and the two frames give the
// picture's alpha, so the cells show the object on their own background. Writes
// Resources/Skins/Panels/<skinName>.png and removes pictures of skins that no longer exist.
//   SDL_VIDEODRIVER=offscreen skin_pictures ASSETS_DIR [--size N]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/paths.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "platform/headless/headless_platform.h"
#include "play/ball/ball_gameplay_type.h"
#include "play/ball/cocuk_adam_gameplay_type.h"
#include "play/ball/skin_data.h"

namespace fs = std::filesystem;

namespace zarn {
namespace {

struct View {
  Vec3 eye, target;
  float fov;
};

Node* Part(Engine& engine, Node* parent, const char* name, Vec3 position, Vec3 scale, const char* mesh,
           std::shared_ptr<Material> material) {
  Node* n = engine.CreateNode(name);
  n->SetParent(parent, false);
  n->SetLocalPosition(position);
  n->SetLocalScale(scale);
  auto* r = n->AddComponent<MeshRenderer>();
  r->SetMesh(Resources::Load<Mesh>(mesh));
  r->SetSharedMaterials({std::move(material)});
  return n;
}

// The object the skin dresses, and where the camera looks at it from.
View Stage(Engine& engine, const SkinData& skin) {
  if (auto* ball = dynamic_cast<const BallSkinData*>(&skin)) {
    auto t = Resources::Load<Template>("ProtectBall/Ball");
    Node* n = t ? Instantiate(*t, Vec3{0, 0, 0}, Quat::Euler({-20, 35, 0})) : nullptr;
    if (auto* g = n ? n->GetComponent<BallGameplayType>() : nullptr) g->ChangeMaterialTexture(ball->texture);
    return {{0, 0.11f, -0.26f}, {0, 0, 0}, 30};
  }
  if (auto* player = dynamic_cast<const PlayerSkinData*>(&skin)) {
    if (player->characterTemplate) {
      CocukAdamGameplayType::ChangeMaterialColor(*player->characterTemplate, player->color);
      Instantiate(*player->characterTemplate, Vec3{0, 0, 0}, Quat::Euler({0, -20, 0}));
    }
    return {{0, 0.17f, 0.48f}, {0, 0.125f, 0}, 30};
  }
  auto* hole = dynamic_cast<const HoleSkinData*>(&skin);
  Node* root = engine.CreateNode("Hole");
  auto pit = Resources::Load<Material>("Materials/HolePit");
  if (pit && hole && hole->texture) pit->SetMainTexture(hole->texture);
  Part(engine, root, "Opening", {0, 0.001f, 0}, {0.16f, 1, 0.16f}, "Meshes/Disc",
       Resources::Load<Material>("Materials/HoleMask"));
  Part(engine, root, "Rim", {0, 0.0015f, 0}, {0.2f, 1, 0.2f}, "Meshes/Disc",
       Resources::Load<Material>("Materials/HoleRim"));
  // A shallow pit under a round patch of ground: its walls show only through the opening.
  Part(engine, root, "Pit", {0, -0.04f, 0}, {0.16f, 0.04f, 0.16f}, "Meshes/Pit", pit);
  Part(engine, root, "Ground", {0, 0, 0}, {0.26f, 1, 0.26f}, "Meshes/Disc",
       Resources::Load<Material>("Materials/Game/Ground"));
  return {{0, 0.38f, -0.2f}, {0, -0.015f, 0}, 30};
}

bool Draw(HeadlessPlatform& platform, const SkinData& skin, int size, const fs::path& out) {
  Engine engine;
  RenderSystem render(engine);
  render.SetDevice(platform.Device());
  Node* light = engine.CreateNode("Light");
  light->SetRotation(Quat::Euler({50, -30, 0}));
  light->AddComponent<Light>()->SetIntensity(1.0f);
  Node* fill = engine.CreateNode("Fill");
  fill->SetRotation(Quat::Euler({30, 160, 0}));
  fill->AddComponent<Light>()->SetIntensity(0.35f);
  const View view = Stage(engine, skin);
  Node* eye = engine.CreateNode("Camera");
  eye->SetPosition(view.eye);
  eye->SetRotation(Quat::LookRotation(view.target - view.eye));
  auto* camera = eye->AddComponent<Camera>();
  camera->SetFieldOfView(view.fov);
  camera->SetClipPlanes(0.01f, 10);
  // No fog: a fogged camera paints its gradient sky over the clear, and the alpha below needs the
  // plain black and white backgrounds.

  // Over black a pixel is a·c, over white a·c + (1 − a): the pair gives both.
  std::vector<uint8_t> frames[2];
  for (int k = 0; k < 2; ++k) {
    camera->SetBackgroundColor(k == 0 ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1});
    for (int f = 0; f < 3; ++f) HeadlessPlatform::Step(engine, 1.0 / 60);
    int w = 0, h = 0;
    if (!render.CaptureFrame(frames[k], w, h) || w != size || h != size) return false;
  }
  std::vector<uint8_t> rgba(frames[0].size());
  for (size_t p = 0; p < rgba.size(); p += 4) {
    float alpha = 0;
    for (int c = 0; c < 3; ++c) alpha += 1 - (frames[1][p + c] - frames[0][p + c]) / 255.0f;
    alpha = std::clamp(alpha / 3, 0.0f, 1.0f);
    for (int c = 0; c < 3; ++c)
      rgba[p + c] = alpha > 0 ? static_cast<uint8_t>(std::min(255.0f, frames[0][p + c] / alpha + 0.5f)) : 0;
    rgba[p + 3] = static_cast<uint8_t>(alpha * 255 + 0.5f);
  }
  return WritePng(out.string(), size, size, rgba.data());
}

}  // namespace
}  // namespace zarn

int main(int argc, char** argv) {
  using namespace zarn;
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--size")) {
    std::fprintf(stderr, "usage: skin_pictures ASSETS_DIR [--size N]\n");
    return 2;
  }
  const fs::path assets = argv[1];
  const int size = argc == 4 ? std::clamp(std::atoi(argv[3]), 32, 1024) : 192;
  Log::SetMinimumLevel(LogLevel::Warning);
  Paths::SetAssetsRoot(assets.string());
  HeadlessPlatform platform;
  HeadlessOptions o;
  o.width = o.height = size;
  o.audio = false;
  platform.Open(o);
  if (!platform.Renders()) {
    std::fprintf(stderr, "skin_pictures: no offscreen GL (try SDL_VIDEODRIVER=offscreen)\n");
    return 1;
  }
  const fs::path folder = assets / "Resources/Skins/Panels";
  fs::create_directories(folder);
  std::set<fs::path> made;
  int failed = 0;
  for (const auto& skin : Resources::LoadAll<SkinData>("SkinData")) {
    const fs::path out = folder / (skin->skinName + ".png");
    if (Draw(platform, *skin, size, out)) {
      made.insert(out);
    } else {
      std::fprintf(stderr, "skin_pictures: %s not drawn\n", skin->skinName.c_str());
      ++failed;
    }
  }
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && !made.count(entry.path())) fs::remove(entry.path());
  std::printf("skin_pictures: %zu pictures in %s\n", made.size(), folder.string().c_str());
  return failed ? 1 : 0;
}
