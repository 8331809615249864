// Renders small scenes through the offscreen GL context and checks pixels at chosen points.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "platform/headless/headless_platform.h"

namespace zarn {
namespace {

constexpr int kSize = 64;

// Owns one engine, one renderer and one offscreen platform per test. A test first stores its
// camera in the camera member, builds its scene, then calls Render, and only after that reads
// pixels from the captured frame.
class HeadlessRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessOptions o;
    o.width = o.height = kSize;
    o.audio = false;
    platform.Open(o);
    // Skipping inside SetUp also skips the test body, so a machine without offscreen GL reports a
    // skip instead of a failure.
    if (!platform.Renders()) GTEST_SKIP() << "no offscreen GL context here";
    render.SetDevice(platform.Device());
    // The lit colours expected below include this 0.2 ambient share, so changing it changes them.
    Light::SetAmbient({0.2f, 0.2f, 0.2f, 1});
  }

  Camera* MakeCamera(Vec3 pos, Vec3 euler, Color background) {
    Node* n = engine.CreateNode("Camera");
    n->SetPosition(pos);
    n->SetEulerAngles(euler);
    auto* c = n->AddComponent<Camera>();
    c->SetBackgroundColor(background);
    return c;
  }
  MeshRenderer* Solid(BuiltinMesh mesh, Vec3 pos, float scale, std::shared_ptr<Material> m) {
    Node* n = engine.CreateNode("Solid");
    n->SetPosition(pos);
    n->SetLocalScale({scale, scale, scale});
    auto* r = n->AddComponent<MeshRenderer>();
    r->SetMesh(mesh);
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  // Projects a world point to the pixel that shows it, which lets a test name a spot on an object.
  // It needs camera to be set, and the point must land inside the frame because the result is used
  // directly as an index.
  Color32 Pixel(Vec3 world) {
    Vec3 s = camera->WorldToScreenPoint(world);
    return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  // The frame is stored row by row with four bytes per pixel: in a 64 wide frame, (1, 62) starts
  // at byte (62 * 64 + 1) * 4 = 15876.
  Color32 Pixel(int x, int y) {
    const uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Ticks the engine once before capturing. The size checks matter to the pixel reads, which
  // compute their offsets from width.
  void Render() {
    engine.Tick(1.0 / 60);
    ASSERT_TRUE(render.CaptureFrame(frame, width, height));
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);
  }
  // Scales the wanted 0 to 1 channels to 0 to 255 and allows a few levels of rounding. The alpha
  // of want is not compared.
  static void ExpectNear(Color32 got, Color want, int tolerance = 6) {
    EXPECT_NEAR(got.r, want.r * 255, tolerance);
    EXPECT_NEAR(got.g, want.g * 255, tolerance);
    EXPECT_NEAR(got.b, want.b * 255, tolerance);
    EXPECT_EQ(got.a, 255) << "read-back alpha is forced opaque";
  }

  // Declared before render, whose initialiser takes a reference to it.
  Engine engine;
  RenderSystem render{engine};
  HeadlessPlatform platform;
  Camera* camera = nullptr;
  std::vector<uint8_t> frame;
  int width = 0, height = 0;
};

TEST_F(HeadlessRenderTest, BackgroundLitSurfaceAndBlendedSpriteHaveTheExpectedColours) {
  camera = MakeCamera({0, 0, 0}, {0, 0, 0}, {0.1f, 0.2f, 0.6f, 1});
  Node* sun = engine.CreateNode("Sun");  // travels along +Z, straight into the cube's front face
  sun->AddComponent<Light>()->SetIntensity(0.5f);
  // The cube is 1.5 wide and centred at z = 6, so its front face is at 6 - 0.75 = 5.25, the depth
  // sampled below.
  Solid(BuiltinMesh::Cube, {-1.2f, 0, 6}, 1.5f,
        std::make_shared<Material>("Red", Color{0.8f, 0.2f, 0.2f, 1}));
  Node* s = engine.CreateNode("Sprite");
  s->SetPosition({1.2f, 0, 6});
  auto* sprite = s->AddComponent<SpriteRenderer>();
  sprite->SetColor({1, 1, 1, 0.5f});
  sprite->SetSize({1.5f, 1.5f});
  Render();
  // A spot near a corner, clear of both objects, so it shows the plain background.
  ExpectNear(Pixel(1, 62), {0.1f, 0.2f, 0.6f});
  ExpectNear(Pixel({-1.2f, 0, 5.25f}), {0.8f * 0.7f, 0.2f * 0.7f, 0.2f * 0.7f});  // ambient 0.2 + light 0.5
  ExpectNear(Pixel({1.2f, 0, 6}), {0.55f, 0.6f, 0.8f});  // half white over the background
}

TEST_F(HeadlessRenderTest, HoleShowsWhatIsBelowGroundOnlyInsideItsOpening) {
  // Eight units up and pitched 90 degrees, the camera looks straight down, so x and z spread
  // across the picture and y is depth.
  camera = MakeCamera({0, 8, 0}, {90, 0, 0}, {0, 0, 0, 1});
  auto ground = std::make_shared<Material>("Ground", Color{0.2f, 0.8f, 0.2f, 1}, ShaderKind::Unlit);
  ground->SetStencil(StencilMode::CutByHole);
  auto mask = std::make_shared<Material>("Opening", Color::White(), ShaderKind::Unlit);
  // The opening has to be marked in the stencil before the ground is drawn against it, hence its
  // own queue.
  mask->SetQueue(RenderQueue::HoleMask);
  mask->SetStencil(StencilMode::Mask);
  // The disc lies just above the ground, nearer to the camera than the cubes. If it wrote depth,
  // it would hide the cube below the opening.
  mask->SetZWrite(false);
  auto red = std::make_shared<Material>("Red", Color{1, 0, 0, 1}, ShaderKind::Unlit);
  Solid(BuiltinMesh::Plane, {0, 0, 0}, 20, ground);
  Solid(BuiltinMesh::Disc, {0, 0.001f, 0}, 2, mask);
  Solid(BuiltinMesh::Cube, {0, -1, 0}, 0.6f, red);     // falling through the opening
  Solid(BuiltinMesh::Cube, {2.5f, -1, 0}, 0.6f, red);  // under solid ground
  Render();
  // The cube's top face: centre -1 plus half of 0.6 gives -0.7.
  ExpectNear(Pixel({0, -0.7f, 0}), {1, 0, 0});
  ExpectNear(Pixel({0.8f, 0, 0.3f}), {0, 0, 0});  // inside the opening, beside the cube: the dark pit
  // The line of sight through this point goes on to about x = 2.72 at y = -0.7, which is on the
  // second cube's top. Seeing green there shows that the ground covers it.
  ExpectNear(Pixel({2.5f, 0, 0}), {0.2f, 0.8f, 0.2f});
  ExpectNear(Pixel({0, 0, 2}), {0.2f, 0.8f, 0.2f});
}

TEST_F(HeadlessRenderTest, ScreenPassDrawsOverTheSceneWithVertexColourAndBlending) {
  camera = MakeCamera({0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1});
  // Left half: opaque red; right half: half-transparent white over the blue background.
  std::vector<ScreenVertex> v = {{0, 0, 0, 0, {255, 0, 0, 255}},       {32, 0, 1, 0, {255, 0, 0, 255}},
                                 {32, 64, 1, 1, {255, 0, 0, 255}},     {0, 64, 0, 1, {255, 0, 0, 255}},
                                 {32, 0, 0, 0, {255, 255, 255, 128}},  {64, 0, 1, 0, {255, 255, 255, 128}},
                                 {64, 64, 1, 1, {255, 255, 255, 128}}, {32, 64, 0, 1, {255, 255, 255, 128}}};
  // Two triangles per quad: indices 0 to 3 form the left quad and 4 to 7 the right one. Each batch
  // then names its first index and its count, six apiece.
  std::vector<uint32_t> idx = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  std::vector<ScreenBatch> batches = {{nullptr, 0, 6}, {nullptr, 6, 6}};
  // The geometry is handed over as pointers into these local vectors, so they must outlive the
  // Render call.
  render.SetScreenPass([&] {
    return ScreenGeometry{v.data(), v.size(), idx.data(), idx.size(), batches.data(), batches.size()};
  });
  Render();
  ExpectNear(Pixel(10, 30), {1, 0, 0});
  // Alpha 128 of 255 is about 0.5, so white over blue gives half red, half green and full blue.
  ExpectNear(Pixel(50, 30), {0.5f, 0.5f, 1}, 3);
  // The scene has no objects of its own, so the two draw calls are the two batches.
  EXPECT_EQ(render.Stats().drawCalls, 2);
}

TEST_F(HeadlessRenderTest, ScreenshotFileHoldsTheRenderedFrame) {
  camera = MakeCamera({0, 0, 0}, {0, 0, 0}, {1, 0.5f, 0, 1});
  std::string path = ::testing::TempDir() + "/headless_shot.png";
  // A file left by an earlier run would otherwise let the test pass without a new screenshot.
  std::remove(path.c_str());
  // The request has to come before Render, which produces the frame to be saved.
  render.RequestScreenshot(path);
  Render();
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  auto t = Texture::FromImageBytes(bytes.data(), bytes.size(), path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Width(), kSize);
  EXPECT_EQ(t->Height(), kSize);
  Color32 c = t->GetPixel(10, 50);
  // An exact match is possible because PNG is lossless; the tolerance below only covers rounding
  // 0.5 to a byte.
  EXPECT_EQ(c, Pixel(10, 50));
  ExpectNear(c, {1, 0.5f, 0}, 2);
}

}  // namespace
}  // namespace zarn
