/*
 * Checks which objects get a blob shadow and how the shadows are drawn, with a fake device in
 * place of a real one. A tick makes RenderSystem hand the device an array of instances and then
 * draws that each name a range of it; the fake copies out the ranges drawn with the shadow
 * material. The test reads count, height, fade and size from those copies. SetUp has to give the
 * device its material pointer before the first tick.
 */
#include "engine/render/blob_shadows.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"

namespace zarn {
namespace {

// Counts draws and keeps the instances of the shadow material's batch.
class ShadowDevice : public RenderDevice {
 public:
  // Starting each frame empty limits the counts to the latest tick.
  bool BeginFrame(int, int) override {
    draws = 0;
    shadows.clear();
    return true;
  }
  void BeginView(const ViewData&) override {}
  // A Draw carries offsets into this array, so a copy is kept for the draws that follow.
  void SetInstances(const InstanceData* i, size_t n) override { instances.assign(i, i + n); }
  void Draw(const DrawBatch& b) override {
    ++draws;
    if (b.material == shadowMaterial)
      shadows.insert(shadows.end(), instances.begin() + b.firstInstance,
                     instances.begin() + b.firstInstance + b.instanceCount);
  }
  void EndFrame() override {}
  bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
  const Material* shadowMaterial = nullptr;
  std::vector<InstanceData> instances, shadows;
  int draws = 0;
};

class BlobShadowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(200, 300);
    Node* cam = engine.CreateNode("Camera");
    cam->SetPosition({0, 3, -3});
    cam->SetEulerAngles({40, 0, 0});
    cam->AddComponent<Camera>();
    Node* sun = engine.CreateNode("Sun");
    sun->SetEulerAngles({90, 0, 0});  // straight down: shadows right under their objects
    sun->AddComponent<Light>();
    shadow->SetQueue(RenderQueue::Decal);
    shadow->SetShader(ShaderKind::Unlit);
    shadow->SetStencil(StencilMode::CutByHole);
    // Used for comparing addresses; the fixture's shared_ptr keeps the material alive.
    device.shadowMaterial = shadow.get();
    auto* s = engine.CreateNode("Shadows")->AddComponent<BlobShadows>();
    s->SetMesh(BuiltinMesh::Plane);
    s->SetSharedMaterial(shadow);
    shadows = s;
  }
  void Cube(Vec3 pos, Vec3 scale, std::shared_ptr<Material> m) {
    Node* n = engine.CreateNode("Cube");
    n->SetPosition(pos);
    n->SetLocalScale(scale);
    auto* r = n->AddComponent<MeshRenderer>();
    r->SetMesh(BuiltinMesh::Cube);
    r->SetSharedMaterial(std::move(m));
  }
  Engine engine;
  ShadowDevice device;
  // Declared after engine and device, which it uses, so it is built after them and destroyed
  // before them.
  RenderSystem render{engine, &device};
  std::shared_ptr<Material> shadow = std::make_shared<Material>("Shadow");
  BlobShadows* shadows = nullptr;
};

TEST_F(BlobShadowsTest, SmallObjectsOnThePlaneCastOneBatchOfFadingShadows) {
  auto bits = std::make_shared<Material>("Bits");
  auto ground = std::make_shared<Material>("Ground");
  ground->SetStencil(StencilMode::CutByHole);
  // Centre 0.05 and height 0.1 rest these 40 on the plane at y 0; with the raised cube they make
  // the 41 shadows expected below.
  for (int i = 0; i < 40; ++i) Cube({-0.3f + 0.015f * i, 0.05f, 1 + 0.05f * i}, {0.1f, 0.1f, 0.1f}, bits);
  Cube({0, 0.3f, 2}, {0.1f, 0.1f, 0.1f}, bits);      // raised: a fainter shadow
  Cube({0.2f, -0.2f, 2}, {0.1f, 0.1f, 0.1f}, bits);  // sunk into a hole: none
  Cube({0, -0.05f, 5}, {1.3f, 0.1f, 20}, ground);    // the ground itself: none
  Cube({0.6f, 0.07f, 5}, {0.04f, 0.14f, 20}, bits);  // a wall, too large: none
  engine.Tick(1.0 / 60);

  ASSERT_EQ(shadows->LastCount(), 41);
  ASSERT_EQ(device.shadows.size(), 41u);
  int shadowDraws = 0;
  float resting = 0, raised = 1;
  for (const InstanceData& s : device.shadows) {
    // Elements 12 to 14 of the matrix hold the translation, so 13 is the height.
    EXPECT_NEAR(s.model[13], 0.002f, 1e-4) << "shadows lie on the plane";
    if (s.model[14] == 2)
      raised = s.color.a;
    else
      resting = s.color.a;
  }
  // The sunk cube and the wall use the bits material too, so the objects take two draws in all and
  // what remains belongs to the shadows.
  shadowDraws = device.draws - 2;  // the bits and the ground
  EXPECT_EQ(shadowDraws, 1) << "all shadows share one instanced draw";
  EXPECT_GT(resting, raised);
  EXPECT_GT(raised, 0);
  EXPECT_NEAR(device.shadows[0].model[0], 0.1f * shadows->Spread, 1e-3) << "sized by the footprint";
}

}  // namespace
}  // namespace zarn
