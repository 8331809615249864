/*
 * Runs whole engine ticks against a render device that records instead of drawing, and checks what
 * the render system handed over. A test builds nodes, cameras and materials in the engine, calls
 * Tick, then reads the draws and the last view from the device or the counts from Stats. Materials
 * are told apart by address, so batches and their order can be checked without pixels. A new frame
 * clears the recorded draws, so they have to be read before the next Tick.
 */
#include "engine/render/render_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/render/blob_shadows.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"

namespace zarn {
namespace {

// Keeps every draw of the last frame, with the instances it covered.
class RecordingDevice : public RenderDevice {
 public:
  // Owns a copy of the instances because the device's array is overwritten by the next
  // SetInstances, while draws are read after the whole frame.
  struct Recorded {
    DrawBatch batch;
    std::vector<InstanceData> instances;
  };
  // Draws and views start afresh, but shadowCasters is left to grow; a test that ticks more than
  // once has to clear it itself.
  bool BeginFrame(int, int) override {
    draws.clear();
    views = 0;
    return true;
  }
  void BeginView(const ViewData& v) override {
    ++views;
    lastView = v;
  }
  void SetInstances(const InstanceData* i, size_t n) override { instances.assign(i, i + n); }
  // firstInstance counts into the array given by the latest SetInstances, so that call must come
  // first and cover the whole range: firstInstance 3 with instanceCount 2 copies elements 3 and 4.
  void Draw(const DrawBatch& b) override {
    draws.push_back(
        {b, {instances.begin() + b.firstInstance, instances.begin() + b.firstInstance + b.instanceCount}});
  }
  bool DrawShadowMap(const ShadowPass& pass, const DrawBatch* casters, size_t count) override {
    shadowPass = pass;
    for (size_t i = 0; i < count; ++i) shadowCasters.push_back(casters[i].material);
    return true;
  }
  void EndFrame() override {}
  bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
  std::vector<const Material*> shadowCasters;
  ShadowPass shadowPass;
  std::vector<Recorded> draws;
  std::vector<InstanceData> instances;
  ViewData lastView;
  int views = 0;
};

class RenderSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(200, 300);
    Node* cam = engine.CreateNode("Camera");
    // Ten up and ten back, pitched 45 degrees down, the camera looks straight at the origin. A
    // point (0, 0, z) lies (20 + z) * 0.707 along the view, so tests can state depth order by z
    // alone.
    cam->SetPosition({0, 10, -10});
    cam->SetEulerAngles({45, 0, 0});
    camera = cam->AddComponent<Camera>();
  }
  MeshRenderer* Cube(Vec3 pos, std::shared_ptr<Material> m) {
    Node* n = engine.CreateNode("Cube");
    n->SetPosition(pos);
    auto* r = n->AddComponent<MeshRenderer>();
    r->SetMesh(BuiltinMesh::Cube);
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  Engine engine;
  RecordingDevice device;
  // Must stay below engine and device: it is built from both, and members are destroyed in reverse
  // order, so it goes before they do.
  RenderSystem render{engine, &device};
  Camera* camera = nullptr;
};

TEST_F(RenderSystemTest, CubesOfMMaterialsTakeAtMostMDrawCalls) {
  struct Case {
    int cubes, materials;
  };
  for (Case c : {Case{1, 1}, Case{500, 1}, Case{500, 3}, Case{2000, 7}}) {
    SCOPED_TRACE(std::to_string(c.cubes) + " cubes, " + std::to_string(c.materials) + " materials");
    Node* root = engine.CreateNode("Field");
    std::vector<std::shared_ptr<Material>> mats;
    for (int m = 0; m < c.materials; ++m) mats.push_back(std::make_shared<Material>("M" + std::to_string(m)));
    // Interleaved materials: the worst order for a renderer that batches by submission order.
    for (int i = 0; i < c.cubes; ++i) {
      // Rows of 40 cubes run from x = -4 to 3.8, and 2000 cubes fill 50 rows, the last at z = 9.8.
      // The field has to stay inside the view, since the instance count below expects every cube.
      MeshRenderer* r = Cube({(i % 40) * 0.2f - 4, 0, (i / 40) * 0.2f}, mats[i % c.materials]);
      r->GetNode().SetParent(root);
    }
    engine.Tick(1.0 / 60);
    EXPECT_EQ(render.Stats().drawCalls, c.materials);
    EXPECT_EQ(render.Stats().instances, c.cubes);
    // Without this the next case would count these cubes too.
    engine.DestroyImmediate(root);
  }
}

TEST_F(RenderSystemTest, TransparentDrawsComeBackToFrontAfterOpaque) {
  auto glass = Material::MakeSprite("Glass");
  auto solid = std::make_shared<Material>("Solid");
  Cube({0, 0, 2}, glass);
  Cube({0, 0, 8}, glass);
  Cube({0, 0, 5}, solid);
  Cube({0, 0, 14}, glass);
  engine.Tick(1.0 / 60);
  std::vector<float> zs;
  ASSERT_EQ(device.draws.size(), 2u) << "opaque and transparent cubes batch separately";
  EXPECT_EQ(device.draws[0].batch.material, solid.get());
  // Elements 12 to 14 of the model matrix hold the position, so 14 is z. The solid cube at z = 5
  // lies among the glass ones yet doesn't split their batch.
  for (auto& inst : device.draws[1].instances) zs.push_back(inst.model[14]);
  EXPECT_EQ(zs, (std::vector<float>{14, 8, 2}));
}

TEST_F(RenderSystemTest, ParticleSystemsDrawOneBatchEachBackToFrontHoweverTheirParticlesInterleave) {
  // Three systems of three materials (confetti of papers, strips and stars) whose particles sit
  // along the view in turn: one draw per system, the system whose particles lie farther first.
  std::vector<std::shared_ptr<Material>> mats;
  for (const char* name : {"Paper", "Strip", "Star"}) mats.push_back(Material::MakeSprite(name));
  for (int s = 0; s < 3; ++s) {
    auto* fx = engine.CreateNode("Fx")->AddComponent<ParticleSystem>();
    // Particles come only from the Emit calls below, and with no speed they stay where they were
    // emitted through the tick.
    fx->playOnAwake = false;
    fx->emissionRate = 0;
    fx->shape = EmitShape::Point;
    fx->startSpeed = {0, 0};
    // In world space, moving the node for the next particle leaves the earlier ones behind.
    fx->simulationSpace = SimulationSpace::World;
    fx->SetSharedMaterial(mats[s]);
    for (int i = 0; i < 20; ++i) {
      // System 0 gets z = 0, 0.3 and so on up to 5.7; system 1 lies 0.1 farther and system 2 0.2
      // farther, so neighbours in depth belong to different systems.
      fx->GetNode().SetPosition({0, 0, static_cast<float>(i * 3 + s) * 0.1f});
      fx->Emit(1);
    }
  }
  engine.Tick(1.0 / 60);
  ASSERT_EQ(device.draws.size(), 3u);
  EXPECT_EQ(render.Stats().instances, 60);
  const Vec3 eye = camera->GetNode().Position(), forward = camera->GetNode().Forward();
  for (size_t d = 0; d < 3; ++d) {
    EXPECT_EQ(device.draws[d].batch.material, mats[2 - d].get()) << "the farthest system first";
    float last = 1e9f;
    for (const InstanceData& inst : device.draws[d].instances) {
      const float depth = Dot(Vec3{inst.model[12], inst.model[13], inst.model[14]} - eye, forward);
      EXPECT_LT(depth, last);
      last = depth;
    }
  }
}

TEST_F(RenderSystemTest, FogIsTakenPerVertexOnlyForBatchesOfInstancesSmallBesideItsRange) {
  // A long wall's distance to the eye bends across it; a bit's does not.
  auto bits = std::make_shared<Material>("Bits"), walls = std::make_shared<Material>("Walls");
  Cube({0, 0, 2}, bits);
  Cube({1, 0, 3}, bits)->GetNode().SetLocalScale({0.3f, 0.3f, 0.3f});
  Cube({-1, 0, 2}, walls);
  Cube({1, 0, 2}, walls)->GetNode().SetLocalScale({0.1f, 0.2f, 40});
  struct Case {
    float fogStart, fogEnd;
    bool bitsPerVertex, wallsPerVertex;
  };
  // A unit cube is too big beside a fog range of 13 (3 to 16) but small enough beside 27 (3 to
  // 30), where the one wall 40 long still rules out its whole batch. With both ends at 0 even that
  // batch goes per vertex.
  for (Case c : {Case{3, 16, false, false}, Case{3, 30, true, false}, Case{0, 0, true, true}}) {
    SCOPED_TRACE("fog " + std::to_string(c.fogStart) + " to " + std::to_string(c.fogEnd));
    camera->SetFog(c.fogStart, c.fogEnd);
    engine.Tick(1.0 / 60);
    ASSERT_EQ(device.draws.size(), 2u);
    for (const RecordingDevice::Recorded& d : device.draws)
      EXPECT_EQ(d.batch.vertexFog, d.batch.material == bits.get() ? c.bitsPerVertex : c.wallsPerVertex)
          << d.batch.material->Name();
  }
}

TEST_F(RenderSystemTest, OpaqueBatchesAndTheirInstancesComeFrontToBackDecalsInSubmissionOrder) {
  auto near = std::make_shared<Material>("Near"), far = std::make_shared<Material>("Far");
  auto decal = std::make_shared<Material>("Decal");
  decal->SetQueue(RenderQueue::Decal);
  // Submitted far to near and interleaved; the camera looks along +z and down.
  for (float z : {12.0f, 3.0f, 9.0f}) Cube({0, 0, z}, far);
  for (float z : {6.0f, 1.0f}) Cube({1, 0, z}, near);
  for (float z : {2.0f, 7.0f, 4.0f}) Cube({-1, 0, z}, decal);
  engine.Tick(1.0 / 60);
  struct Expected {
    const Material* material;
    std::vector<float> zs;
  };
  // Near leads because its closest cube, at 1, beats Far's at 3, although Far was submitted first.
  // The decals come last and unsorted, though their cube at 2 is closer than any of Far's.
  const Expected expected[] = {{near.get(), {1, 6}}, {far.get(), {3, 9, 12}}, {decal.get(), {2, 7, 4}}};
  ASSERT_EQ(device.draws.size(), std::size(expected)) << "still one batch per material";
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].material->Name());
    EXPECT_EQ(device.draws[i].batch.material, expected[i].material);
    std::vector<float> zs;
    for (auto& inst : device.draws[i].instances) zs.push_back(inst.model[14]);
    EXPECT_EQ(zs, expected[i].zs);
  }
}

TEST_F(RenderSystemTest, TheShadowMapTakesLitStandingCastersAndCoversThemOrBlobsDrawInstead) {
  Node* sun = engine.CreateNode("Sun");
  sun->SetEulerAngles({55, -25, 0});
  sun->AddComponent<Light>();
  auto bit = std::make_shared<Material>("Bit"), ground = std::make_shared<Material>("Ground");
  auto unlit = std::make_shared<Material>("Pit"), decal = std::make_shared<Material>("Decal");
  // Of the four cubes only bit should cast: ground has the hole-cut stencil, unlit has the unlit
  // shader and decal is in the decal queue.
  ground->SetStencil(StencilMode::CutByHole);
  unlit->SetShader(ShaderKind::Unlit);
  decal->SetQueue(RenderQueue::Decal);
  auto blob = std::make_shared<Material>("Blob");
  blob->SetQueue(RenderQueue::Decal);
  auto* blobs = engine.CreateNode("Shadows")->AddComponent<BlobShadows>();
  blobs->SetMesh(BuiltinMesh::Plane);
  blobs->SetSharedMaterial(blob);
  // The camera stands over the ground it sees, as the game's does.
  camera->GetNode().SetPosition({0, 1.5f, -2.5f});
  camera->GetNode().SetEulerAngles({38, 0, 0});
  const Vec3 bitAt{0.3f, 0.05f, 2};
  Cube(bitAt, bit)->GetNode().SetLocalScale({0.1f, 0.1f, 0.1f});
  Cube({0, -0.5f, 3}, ground);
  Cube({0, 0, 3}, unlit);
  Cube({-0.3f, 0, 2}, decal);

  for (ShadowMode mode : {ShadowMode::Blob, ShadowMode::Map}) {
    SCOPED_TRACE(mode == ShadowMode::Map ? "map" : "blob");
    RenderSettings settings;
    settings.shadows = mode;
    render.SetSettings(settings);
    device.shadowCasters.clear();
    engine.Tick(1.0 / 60);
    const bool blobDrawn = std::any_of(device.draws.begin(), device.draws.end(),
                                       [&](const auto& d) { return d.batch.material == blob.get(); });
    if (mode == ShadowMode::Blob) {
      EXPECT_TRUE(device.shadowCasters.empty());
      EXPECT_FALSE(device.lastView.shadowMap);
      EXPECT_TRUE(blobDrawn);
      continue;
    }
    EXPECT_FALSE(blobDrawn) << "the map replaces the blobs";
    EXPECT_EQ(device.shadowCasters, std::vector<const Material*>{bit.get()}) << "only lit, standing, opaque";
    EXPECT_EQ(render.Stats().shadowDrawCalls, 1);
    ASSERT_TRUE(device.lastView.shadowMap);
    EXPECT_EQ(device.shadowPass.size, settings.shadowMapSize);
    // The caster and the ground under it land inside the map, the caster nearer the light.
    const Vec3 top = device.lastView.shadowMatrix.MultiplyPoint(bitAt + Vec3{0, 0.05f, 0});
    const Vec3 floor = device.lastView.shadowMatrix.MultiplyPoint({bitAt.x, 0, bitAt.z});
    for (Vec3 p : {top, floor}) {
      // The shadow matrix ends in map coordinates from 0 to 1 on each axis, so a point is inside
      // when its smallest is above 0 and its largest below 1.
      EXPECT_GT(std::min({p.x, p.y, p.z}), 0.0f);
      EXPECT_LT(std::max({p.x, p.y, p.z}), 1.0f);
    }
    EXPECT_LT(top.z, floor.z);
  }
}

TEST_F(RenderSystemTest, RecolouringASharedMaterialReachesEveryUserAndInstancesStayApart) {
  auto shared = std::make_shared<Material>("Items");
  MeshRenderer* a = Cube({0, 0, 0}, shared);
  MeshRenderer* b = Cube({1, 0, 0}, shared);
  shared->SetColor({1, 0, 0, 1});
  EXPECT_EQ(a->GetSharedMaterial()->GetColor(), Color(1, 0, 0, 1));
  EXPECT_EQ(b->GetSharedMaterial()->GetColor(), Color(1, 0, 0, 1));

  // GetMaterial gives b a copy of its own in place of the shared one, so from here the two cubes
  // use two materials and need two draws.
  b->GetMaterial()->SetColor({0, 0, 1, 1});
  EXPECT_EQ(b->GetSharedMaterial()->Name(), "Items (Instance)");
  EXPECT_EQ(shared->GetColor(), Color(1, 0, 0, 1)) << "an instance must not write through to the shared one";
  engine.Tick(1.0 / 60);
  EXPECT_EQ(render.Stats().drawCalls, 2);
}

TEST_F(RenderSystemTest, CullsByViewVolumeLayerMaskAndActivity) {
  auto m = std::make_shared<Material>("M");
  Cube({0, 0, 0}, m);
  Cube({0, 0, -40}, m);  // behind the camera
  MeshRenderer* layered = Cube({1, 0, 0}, m);
  layered->GetNode().SetLayer(5);
  MeshRenderer* hidden = Cube({2, 0, 0}, m);
  hidden->GetNode().SetActive(false);
  // Clears bit 5 alone, which drops the layered cube. Three of the four cubes fail for one reason
  // each, leaving one instance.
  camera->SetCullingMask(~(1u << 5));
  engine.Tick(1.0 / 60);
  EXPECT_EQ(render.Stats().instances, 1);
}

TEST_F(RenderSystemTest, CamerasRenderInDepthOrderAndLightsReachTheView) {
  Node* l = engine.CreateNode("Sun");
  auto* sun = l->AddComponent<Light>();
  sun->SetIntensity(0.5f);
  sun->SetColor({1, 0.5f, 0, 1});
  Node* l2 = engine.CreateNode("Fill");
  l2->AddComponent<Light>()->SetIntensity(0.2f);
  engine.CreateNode("Third")->AddComponent<Light>()->SetIntensity(0.1f);
  Node* second = engine.CreateNode("UiCamera");
  auto* ui = second->AddComponent<Camera>();
  // Created second but with the lower depth, so it must render first and leave lastView to the
  // fixture's camera.
  ui->SetDepth(-1);
  ui->SetBackgroundColor({0, 1, 0, 1});
  engine.Tick(1.0 / 60);
  EXPECT_EQ(device.views, 2);
  EXPECT_EQ(device.lastView.backgroundColor, camera->BackgroundColor()) << "depth 0 renders after depth -1";
  EXPECT_EQ(device.lastView.lightCount, 2);
  // Intensity is multiplied into red, green and blue, not alpha: 0.5 * (1, 0.5, 0) gives (0.5,
  // 0.25, 0).
  EXPECT_EQ(device.lastView.lightColor[0], Color(0.5f, 0.25f, 0, 1));
}

TEST_F(RenderSystemTest, ScreenPointsAndRaysRoundTrip) {
  Vec3 world{1.5f, 0, 3};
  Vec3 screen = camera->WorldToScreenPoint(world);
  Ray r = camera->ScreenPointToRay({screen.x, screen.y});
  // Solves origin.y + t * direction.y = 0. The ray was made without the point's depth, so the
  // known plane y = 0 is what brings the point back.
  float t = -r.origin.y / r.direction.y;  // hit the ground plane
  Vec3 hit = r.GetPoint(t);
  EXPECT_NEAR(hit.x, world.x, 1e-3);
  EXPECT_NEAR(hit.z, world.z, 1e-3);
  Vec3 centre = camera->WorldToScreenPoint(camera->GetNode().Position() + camera->GetNode().Forward() * 5);
  EXPECT_NEAR(centre.x, 100, 1e-3);
  EXPECT_NEAR(centre.y, 150, 1e-3);
}

TEST_F(RenderSystemTest, ScreenshotWithoutPixelsIsLoggedNotWritten) {
  LogCapture log;
  // Only files the request. The tick tries to serve it, ReadPixels returns false, and the request
  // is then dropped, not kept for the next frame.
  render.RequestScreenshot(::testing::TempDir() + "/none.png");
  engine.Tick(1.0 / 60);
  EXPECT_TRUE(log.Contains("[Screenshot]"));
  EXPECT_FALSE(render.ScreenshotPending());
}

}  // namespace
}  // namespace zarn
