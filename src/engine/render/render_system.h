// RenderSystem: the engine's render slot. Each frame it walks the cameras in Depth order, asks every
// enabled renderer for its instances, sorts them (queue, then front to back by batch and instance for
// opaque draws, back to front for transparent ones), merges equal mesh+material runs into instanced draws and
// submits them to the device, then draws the screen pass (the UI). It also takes screenshots.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_device.h"
#include "engine/render/renderer.h"

namespace zarn {

/// How the main light's shadows are drawn. Blob: a soft disc under each small object (one instanced
/// decal draw). Map: a depth pass of the lit opaque batches from the light into a square depth map,
/// compared with percentage-closer filtering where the scene is lit (one more draw per caster batch).
enum class ShadowMode { Blob, Map };

struct RenderSettings {
  ShadowMode shadows = ShadowMode::Blob;
  int shadowMapSize = 1024;   ///< texels a side
  float shadowDistance = 8;   ///< ground ahead of the camera that the map covers (world units)
  float shadowHalfWidth = 1;  ///< half its width at the camera, growing with the view
  float shadowHeight = 1.5f;  ///< casters up to this height over the ground are in the map
  /// The defaults, with ZARN_SHADOWS=map|blob and ZARN_SHADOW_MAP_SIZE=N applied (for measuring).
  static RenderSettings FromEnvironment();
};

/// Figures of the last rendered frame (the screen pass included), for the stats overlay, benchmarks
/// and reports.
struct RenderStats {
  float submitMs = 0;  // CPU time spent collecting, sorting and submitting the last frame
  int drawCalls = 0;   // the shadow map's included
  int shadowDrawCalls = 0;
  int instances = 0;
  int triangles = 0;
  int cameras = 0;
};

/// Submission figures over the life of a render system (logged when it goes).
struct RenderTotals {
  int frames = 0;
  double submitMsSum = 0;
  float submitMsWorst = 0;
  float submitMsWorstWarm = 0;  // after the first 10 frames, which upload meshes and textures
  int framesOver1Ms = 0;
  int drawCallsWorst = 0;
  int instancesWorst = 0;
};

class RenderSystem : public EngineSystem {
 public:
  /// Registers with `engine` (render order 100) and becomes its current render system; the device
  /// may be null (nothing is drawn).
  explicit RenderSystem(Engine& engine, RenderDevice* device = nullptr);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  /// The current engine's render system, or null.
  static RenderSystem* Current();

  void SetDevice(RenderDevice* device) { _device = device; }
  const RenderSettings& Settings() const { return _settings; }
  void SetSettings(const RenderSettings& settings) { _settings = settings; }
  /// Whether shadows come from the shadow map this frame (else blob shadows draw them).
  bool ShadowMapOn() const { return _settings.shadows == ShadowMode::Map; }
  RenderDevice* Device() const { return _device; }
  /// Renders one frame now (the engine calls this from its render phase).
  void RenderFrame();
  /// The last complete frame's figures (while a frame renders, the one before).
  const RenderStats& Stats() const { return _stats; }
  const RenderTotals& Totals() const { return _totals; }
  /// Writes the next rendered frame to a PNG file (logged when the device has no pixels).
  void RequestScreenshot(std::string path) { _screenshotPath = std::move(path); }
  bool ScreenshotPending() const { return !_screenshotPath.empty(); }
  /// Screenshots that reached their file (a failed write is logged and not counted).
  int ScreenshotsWritten() const { return _screenshotsWritten; }
  /// The last rendered frame, RGBA8 rows bottom-up; false without a drawing device.
  bool CaptureFrame(std::vector<uint8_t>& rgba, int& width, int& height);

  /// Screen-space geometry drawn after every camera (the runner installs the UI's); called once per
  /// rendered frame. Each batch is one draw call.
  void SetScreenPass(std::function<ScreenGeometry()> pass) { _screenPass = std::move(pass); }

  void OnRender() override;

 private:
  void RenderCamera(Camera& camera, int width, int height);
  void Submit(ViewData& view);
  /// The light's view that covers the ground ahead of `camera`, snapped to whole texels.
  Mat4 ShadowViewProjection(const Camera& camera, Vec3 lightDirection) const;

  Engine& _engine;
  RenderDevice* _device;
  RenderStats _stats;  // the last complete frame
  RenderStats _frame;  // the frame being rendered
  RenderTotals _totals;
  RenderCollector _collector;
  std::vector<InstanceData> _sorted;
  std::vector<DrawBatch> _batches;
  std::vector<DrawBatch> _casters;
  RenderSettings _settings = RenderSettings::FromEnvironment();
  const Camera* _viewCamera = nullptr;
  std::vector<Camera*> _cameras;
  std::function<ScreenGeometry()> _screenPass;
  std::string _screenshotPath;
  int _screenshotsWritten = 0;
  std::vector<uint8_t> _capture;
  RenderSystem* _previous = nullptr;
};

}  // namespace zarn
