/*
 * Runs whole frames on a null render device and checks what the stats overlay draws and reports.
 * Each Tick draws the scene and then asks the screen pass for its geometry, which rebuilds the UI
 * draw list that the overlay adds its glyphs to. Tests therefore tick first, then read the quads
 * in the list and the overlay's figures.
 */
#include "engine/debug/stats_overlay.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_renderer.h"

namespace zarn {
namespace {

// A frame as the runner draws it: the scene through the device, then the UI list as the screen pass.
class StatsOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(200, 300);
    Node* cam = engine.CreateNode("Camera");
    cam->SetPosition({0, 10, -10});
    cam->SetEulerAngles({45, 0, 0});
    cam->AddComponent<Camera>();
    render.SetScreenPass([this] {
      UiRenderer::Build(list);
      // Refilled on each pass, since batches left from the last frame would be drawn again.
      batches.clear();
      for (const UiBatch& b : list.batches) batches.push_back({b.texture, b.firstIndex, b.indexCount});
      // The returned geometry only points into list and batches, so both are fixture members that
      // outlive the callback. The cast needs the UI vertex to have the same memory layout as
      // ScreenVertex.
      return ScreenGeometry{reinterpret_cast<const ScreenVertex*>(list.vertices.data()),
                            list.vertices.size(),
                            list.indices.data(),
                            list.indices.size(),
                            batches.data(),
                            batches.size()};
    });
  }
  void Cube() {
    auto* r = engine.CreateNode("Cube")->AddComponent<MeshRenderer>();
    r->SetMesh(BuiltinMesh::Cube);
    r->SetSharedMaterial(std::make_shared<Material>("M"));
  }
  Rigidbody* Body(const char* name) {
    Node* n = engine.CreateNode(name);
    n->AddComponent<BoxCollider>();
    return n->AddComponent<Rigidbody>();
  }
  // Down for one frame and up for the next, so a second Press is seen as a new key press.
  void Press(KeyCode key) {
    input.Key(key, true);
    engine.Tick(1.0 / 60);
    input.Key(key, false);
    engine.Tick(1.0 / 60);
  }

  // Declared first because input and render are built on it; destruction runs in reverse, so it
  // also goes last.
  Engine engine;
  InputSystem input{engine};
  NullRenderDevice device;
  RenderSystem render{engine, &device};
  UiDrawList list;
  std::vector<ScreenBatch> batches;
};

TEST_F(StatsOverlayTest, DrawsOverTheUiAndReportsTheSceneWithoutItself) {
  Cube();
  StatsOverlay& overlay = StatsOverlay::Of(engine);
  engine.Tick(1.0 / 60);
  EXPECT_TRUE(list.vertices.empty()) << "hidden until shown";
  overlay.SetVisible(true);
  engine.Tick(1.0 / 60);
  engine.Tick(1.0 / 60);
  EXPECT_GT(list.QuadCount(), 20u) << "the figures are drawn glyph by glyph";
  EXPECT_EQ(render.Stats().drawCalls, 2) << "the renderer counts the cube and the overlay's batch";
  EXPECT_EQ(overlay.Figures().drawCalls, 1) << "the overlay leaves its own draw out";
  EXPECT_EQ(overlay.Figures().instances, 1);
  // A 1/60 s frame is about 16.7 ms.
  EXPECT_GT(overlay.Figures().frameMs, 16.0f);
}

TEST_F(StatsOverlayTest, TheToggleKeyShowsAndHidesIt) {
  StatsOverlay& overlay = StatsOverlay::Of(engine);
  // The overlay starts hidden, so the first press shows it and the second hides it.
  Press(StatsOverlay::ToggleKey);
  EXPECT_TRUE(overlay.Visible());
  EXPECT_GT(list.QuadCount(), 20u);
  Press(StatsOverlay::ToggleKey);
  EXPECT_FALSE(overlay.Visible());
  EXPECT_EQ(list.QuadCount(), 0u);
}

TEST_F(StatsOverlayTest, CountsTheLiveRigidBodies) {
  StatsOverlay& overlay = StatsOverlay::Of(engine);
  Rigidbody* a = Body("a");
  Body("b");
  Rigidbody* c = Body("c");
  engine.CreateNode("static")->AddComponent<BoxCollider>();
  engine.Tick(1.0 / 60);
  EXPECT_EQ(overlay.Figures().liveBodies, 3) << "bodies enabled this frame count; a static collider does not";
  a->GetNode().SetActive(false);
  engine.Destroy(&c->GetNode());
  engine.Tick(1.0 / 60);
  engine.Tick(1.0 / 60);
  // Deactivating a and destroying c leave only b.
  EXPECT_EQ(overlay.Figures().liveBodies, 1);
  EXPECT_EQ(Physics::LiveBodyCount(), 1);
  a->GetNode().SetActive(true);
  // With a active again, a and b are live; switching a off and on must end at the same two.
  a->SetEnabled(false);
  a->SetEnabled(true);
  EXPECT_EQ(Physics::LiveBodyCount(), 2) << "enabling twice counts once";
}

}  // namespace
}  // namespace zarn
