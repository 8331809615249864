// The backend the render system submits to. The render system does all the sorting and batching on
// the CPU and hands the device one instance buffer per view and a list of instanced draws; a device
// only turns those into API calls. The GL device renders into a framebuffer it owns (so a window and
// headless take the same path); the null device draws nothing and is what tests and benchmarks of the
// submission side use.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace zarn {

class Mesh;
class Material;
class Texture;

/// Per-instance data: the model matrix (column-major) and a colour multiplied with the material's.
struct InstanceData {
  float model[16];
  Color color;
};

struct DrawBatch {
  const Mesh* mesh = nullptr;
  uint32_t subMesh = 0;
  const Material* material = nullptr;
  uint32_t firstInstance = 0;  // into the view's instance buffer
  uint32_t instanceCount = 0;
  /// Every instance is small beside the view's fog range, so its fog may be taken per vertex.
  bool vertexFog = false;
};

struct ViewData {
  bool scene = true;  // false: a bare clear where no camera draws (the device may skip multisampling)
  Mat4 viewProjection;
  Vec3 cameraPosition;
  int viewport[4] = {0, 0, 1, 1};  // x, y, width, height in pixels
  bool clearColor = true;
  bool clearDepth = true;
  Color backgroundColor{0.2f, 0.2f, 0.25f, 1};
  int lightCount = 0;
  Vec3 lightDirection[2];  // direction the light travels
  Color lightColor[2];     // colour times intensity
  Color ambient{0.4f, 0.4f, 0.45f, 1};
  // Distance fog toward the sky: none until fogEnd > fogStart (world units from the camera).
  Color fogColor{0.2f, 0.2f, 0.25f, 1};
  float fogStart = 0, fogEnd = 0;
  // A gradient sky from the fog colour at the horizon, drawn behind the opaque scene (DrawSky).
  bool sky = false;
  Mat4 inverseViewProjection;
  // The main light's shadow map, when one was drawn for this view: world to map texture space.
  bool shadowMap = false;
  Mat4 shadowMatrix;
  float shadowTexel = 0;  // one texel of the map, in texture coordinates
  float shadowBias = 0;   // depth subtracted before the comparison
};

/// The depth pass of the main light's shadow map: the casters seen through `viewProjection` (an
/// orthographic view along the light) into a square depth map of `size` texels.
struct ShadowPass {
  Mat4 viewProjection;
  int size = 1024;
};

/// Screen-space triangles drawn over the scene (the UI canvas): positions in pixels with the origin
/// bottom-left, colour = texture x vertex colour, straight-alpha blending, no depth, no culling.
struct ScreenVertex {
  float x, y;
  float u, v;
  Color32 color;
};
struct ScreenBatch {
  const Texture* texture;  // null: plain white
  uint32_t firstIndex;
  uint32_t indexCount;
};
struct ScreenGeometry {
  const ScreenVertex* vertices = nullptr;
  size_t vertexCount = 0;
  const uint32_t* indices = nullptr;
  size_t indexCount = 0;
  const ScreenBatch* batches = nullptr;
  size_t batchCount = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  /// Starts a frame at this target size in pixels; false when the device cannot draw now.
  virtual bool BeginFrame(int width, int height) = 0;
  virtual void BeginView(const ViewData& view) = 0;
  virtual void SetInstances(const InstanceData* instances, size_t count) = 0;
  virtual void Draw(const DrawBatch& batch) = 0;
  /// Fills what the opaque draws left empty with the view's sky (when it asks for one).
  virtual void DrawSky() {}
  /// Draws the casters (batches of the instances set last) into the shadow map; false when this
  /// device keeps none (the view is then drawn without). Called before the view's BeginView.
  virtual bool DrawShadowMap(const ShadowPass& /*pass*/, const DrawBatch* /*casters*/, size_t /*count*/) {
    return false;
  }
  /// Draws screen-space geometry over what the views drew, in batch order.
  virtual void DrawScreen(const ScreenGeometry& /*geometry*/, int /*width*/, int /*height*/) {}
  /// Finishes the frame (shows it in the window, if there is one).
  virtual void EndFrame() = 0;
  /// The last finished frame, RGBA8, rows bottom-up, alpha forced to 255. False when there is none.
  virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
};

/// Draws nothing; keeps the last frame's size so ReadPixels can answer with an honest "no pixels".
class NullRenderDevice final : public RenderDevice {
 public:
  bool BeginFrame(int, int) override { return true; }
  void BeginView(const ViewData&) override {}
  void SetInstances(const InstanceData*, size_t) override {}
  void Draw(const DrawBatch&) override {}
  void EndFrame() override {}
  bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
};

}  // namespace zarn
