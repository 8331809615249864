#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"

namespace zarn {
namespace {
// The engine's render system; systems unset themselves when they go, before their engine does.
struct CurrentRender {
  RenderSystem* system = nullptr;
};
}  // namespace

RenderSettings RenderSettings::FromEnvironment() {
  RenderSettings s;
  // A set variable with any text other than "map" selects blob shadows; an unset one keeps the
  // default.
  if (const char* v = std::getenv("ZARN_SHADOWS"))
    s.shadows = std::strcmp(v, "map") == 0 ? ShadowMode::Map : ShadowMode::Blob;
  // atoi yields 0 for text that is not a number, so "abc" becomes 64, and "8192" becomes 4096.
  if (const char* v = std::getenv("ZARN_SHADOW_MAP_SIZE"))
    s.shadowMapSize = std::clamp(std::atoi(v), 64, 4096);
  return s;
}

namespace {
// Fog taken per vertex is exact enough where the distance to the eye is near linear across each
// instance: lit batches whose every instance is small beside the fog's range (or with no fog).
void MarkVertexFog(std::vector<DrawBatch>& batches, const std::vector<InstanceData>& instances,
                   const ViewData& view) {
  const float range = view.fogEnd - view.fogStart, limit = 0.05f * range;
  for (DrawBatch& b : batches) {
    if (b.material->Shader() != ShaderKind::Lit) continue;
    float scale2 = 0;  // the largest squared axis scale among the instances
    for (uint32_t i = b.firstInstance; range > 0 && i < b.firstInstance + b.instanceCount; ++i) {
      const float* m = instances[i].model;  // column-major: column c at m[4c]
      for (int c = 0; c < 3; ++c)
        scale2 =
            std::max(scale2, m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] + m[4 * c + 2] * m[4 * c + 2]);
    }
    const float radius = b.mesh->BoundsRadius();
    b.vertexFog = range <= 0 || radius * radius * scale2 <= limit * limit;
  }
}
}  // namespace

RenderSystem::RenderSystem(Engine& engine, RenderDevice* device) : _engine(engine), _device(device) {
  CurrentRender& current = engine.State<CurrentRender>();
  // Kept so that the destructor can hand the slot back to the system that held it before.
  _previous = current.system;
  current.system = this;
  engine.AddSystem(this, 100);
}

RenderSystem::~RenderSystem() {
  if (_totals.frames > 0 && _device) {
    char line[240];
    std::snprintf(
        line, sizeof line,
        "%d frames: submission %.3f ms mean, %.3f ms worst (%.3f ms after the first 10, %d frames over "
        "1 ms); at most %d draw calls, %d instances",
        _totals.frames, _totals.submitMsSum / _totals.frames, _totals.submitMsWorst,
        _totals.submitMsWorstWarm, _totals.framesOver1Ms, _totals.drawCallsWorst, _totals.instancesWorst);
    Log::Info("Render", line);
  }
  _engine.RemoveSystem(this);
  CurrentRender& current = _engine.State<CurrentRender>();
  // If a later system has taken the slot, it stays current.
  if (current.system == this) current.system = _previous;
}

RenderSystem* RenderSystem::Current() {
  Engine* engine = Engine::Current();
  const CurrentRender* c = engine ? engine->FindState<CurrentRender>() : nullptr;
  return c ? c->system : nullptr;
}

void RenderSystem::OnRender() { RenderFrame(); }

void RenderSystem::RenderFrame() {
  // The measured time runs from here through EndFrame; reading back and writing a screenshot fall
  // outside it.
  auto start = std::chrono::steady_clock::now();
  _frame = RenderStats{};
  int w = Screen::Width(), h = Screen::Height();
  // A frame that cannot start publishes zeroed figures, leaves the totals alone and keeps a
  // requested screenshot waiting for the next frame.
  if (!_device || !_device->BeginFrame(w, h)) {
    _stats = _frame;
    return;
  }

  // Insertion sort: stable, and unlike std::stable_sort it needs no scratch buffer each frame.
  _cameras.assign(Camera::All().begin(), Camera::All().end());
  // The strict comparison leaves cameras of equal depth in list order. Depths 2, 0, 1 become 0, 2,
  // 1 and then 0, 1, 2, so the highest depth is drawn last, over the others.
  for (size_t i = 1; i < _cameras.size(); ++i)
    for (size_t j = i; j > 0 && _cameras[j]->Depth() < _cameras[j - 1]->Depth(); --j)
      std::swap(_cameras[j], _cameras[j - 1]);
  // Without a camera the target is still cleared, to black, so the screen pass does not land on
  // old contents.
  if (_cameras.empty()) {
    ViewData clear;
    clear.scene = false;
    clear.viewport[2] = w;
    clear.viewport[3] = h;
    clear.backgroundColor = Color::Black();
    _device->BeginView(clear);
  }
  for (Camera* c : _cameras) RenderCamera(*c, w, h);
  if (_screenPass) {
    ScreenGeometry g = _screenPass();
    if (g.batchCount) {
      _device->DrawScreen(g, w, h);
      _frame.drawCalls += static_cast<int>(g.batchCount);
      _frame.triangles += static_cast<int>(g.indexCount / 3);
    }
  }
  // Has to come before the screenshot below, because ReadPixels returns the last finished frame.
  _device->EndFrame();
  _frame.submitMs =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
  _stats = _frame;
  ++_totals.frames;
  _totals.submitMsSum += _frame.submitMs;
  _totals.submitMsWorst = std::max(_totals.submitMsWorst, _frame.submitMs);
  if (_frame.submitMs > 1) ++_totals.framesOver1Ms;
  // The count was raised above, so the eleventh frame is the first to enter the warm figure.
  if (_totals.frames > 10) _totals.submitMsWorstWarm = std::max(_totals.submitMsWorstWarm, _frame.submitMs);
  _totals.drawCallsWorst = std::max(_totals.drawCallsWorst, _frame.drawCalls);
  _totals.instancesWorst = std::max(_totals.instancesWorst, _frame.instances);

  if (!_screenshotPath.empty()) {
    // The request is taken before the capture, so it is used up even when the capture or the write
    // fails. The explicit clear is needed because a moved-from string has unspecified contents.
    std::string path = std::move(_screenshotPath);
    _screenshotPath.clear();
    int cw = 0, ch = 0;
    if (CaptureFrame(_capture, cw, ch)) {
      if (WritePng(path, cw, ch, _capture.data())) {
        Log::Info("Screenshot", "wrote " + path);
        ++_screenshotsWritten;
      }
    } else {
      Log::Error("Screenshot", "this renderer has no pixels to write to " + path);
    }
  }
}

bool RenderSystem::CaptureFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
  return _device && _device->ReadPixels(rgba, width, height);
}

void RenderSystem::RenderCamera(Camera& camera, int width, int height) {
  Node& node = camera.GetNode();
  Mat4 viewProjection = camera.ViewProjection();
  CameraView view{&camera, node.Position(), node.Forward(), node.Rotation(),
                  Frustum::FromMatrix(viewProjection)};
  _collector.Reset(view);
  // Collect must not enable or disable renderers, since that changes the list this loop walks.
  for (Renderer* r : Renderer::All()) r->Collect(_collector, view);
  // Indexing and rereading the size lets a CollectLate call add another late pass, which is then
  // visited too.
  for (size_t i = 0; i < _collector.LatePasses().size(); ++i)
    _collector.LatePasses()[i]->CollectLate(_collector, view);

  ViewData vd;
  vd.viewProjection = viewProjection;
  vd.cameraPosition = view.position;
  vd.viewport[2] = width;
  vd.viewport[3] = height;
  vd.clearColor = camera.ClearsColor();
  vd.backgroundColor = camera.BackgroundColor();
  vd.fogColor = camera.BackgroundColor();
  vd.fogStart = camera.FogStart();
  vd.fogEnd = camera.FogEnd();
  // A camera that clears to its background colour and fogs toward it gets the gradient sky.
  vd.sky = vd.clearColor && vd.fogEnd > vd.fogStart;
  vd.inverseViewProjection = viewProjection.Inverse();
  // The count from PickLights must not exceed two, the size of this array and of the light arrays
  // in ViewData. Entry 0 is the light that casts the shadow map.
  Light* lights[2];
  vd.lightCount = Light::PickLights(lights);
  for (int i = 0; i < vd.lightCount; ++i) {
    vd.lightDirection[i] = lights[i]->Direction();
    Color c = lights[i]->GetColor();
    float k = lights[i]->Intensity();
    vd.lightColor[i] = {c.r * k, c.g * k, c.b * k, 1};
  }
  vd.ambient = Light::Ambient();
  ++_frame.cameras;
  // Submit fits the shadow map to this camera.
  _viewCamera = &camera;
  Submit(vd);
}

// Builds a light-aligned box around the ground ahead of the camera: axes first, then the bounds of
// eight corners, then snapping to the texel grid.
Mat4 RenderSystem::ShadowViewProjection(const Camera& camera, Vec3 d) const {
  // The light's axes: z along its travel, x level with the ground where possible.
  d = d.Normalized();
  // Crossing the up axis with a nearly vertical light would give a vector close to zero. For light
  // travelling along (0, -1, 0) the z hint gives x = (1, 0, 0) and y = (0, 0, 1).
  Vec3 hint = std::fabs(d.y) < 0.99f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
  Vec3 x = Cross(hint, d).Normalized(), y = Cross(d, x);
  // The axes fill the matrix rows (m is indexed column, then row), so a product gives the dot
  // product with each axis. The camera's position enters through the bounds instead, which keeps
  // light space fixed to the world as the snapping requires.
  Mat4 view;
  view.m[0][0] = x.x, view.m[1][0] = x.y, view.m[2][0] = x.z;
  view.m[0][1] = y.x, view.m[1][1] = y.y, view.m[2][1] = y.z;
  view.m[0][2] = d.x, view.m[1][2] = d.y, view.m[2][2] = d.z;
  // The ground ahead of the camera, from its foot to the shadow distance, widening with the view,
  // from the ground to the casters' height: its corners in light space bound the map.
  const Node& node = camera.GetNode();
  Vec3 f = node.Forward();
  f.y = 0;
  // A camera looking straight up or down has no heading on the ground, so world z stands in.
  f = f.Magnitude() > 1e-4f ? f.Normalized() : Vec3{0, 0, 1};
  // The ground is taken to lie at world height 0.
  const Vec3 r{f.z, 0, -f.x}, foot{node.Position().x, 0, node.Position().z};
  // With the default settings the half width grows from 1 at the foot to 1 + 0.45 * 8 = 4.6 at the
  // far edge.
  const float half = _settings.shadowHalfWidth, spread = 0.45f, dist = _settings.shadowDistance;
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (float a : {0.0f, dist})
    for (float side : {-1.0f, 1.0f})
      for (float h : {-0.3f, _settings.shadowHeight}) {
        const Vec3 p = view.MultiplyPoint(foot + f * a + r * (side * (half + spread * a)) + Vec3{0, h, 0});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
  // Whole texels, so the map's grid does not crawl over the ground as the camera moves.
  const float size = static_cast<float>(_settings.shadowMapSize);
  // World units per texel. For an extent of 8 and 1024 texels the step is 0.0078125, and a lower
  // edge of 1.003 snaps down to 1.0. The extent depends on the camera's heading but, rounding
  // aside, not on its position, so moving shifts the box by whole steps.
  const float ex = (hi.x - lo.x) / size, ey = (hi.y - lo.y) / size;
  lo.x = std::floor(lo.x / ex) * ex, lo.y = std::floor(lo.y / ey) * ey;
  hi.x = lo.x + ex * size, hi.y = lo.y + ey * size;
  // Depth grows along the light's travel, so the margin of 1 lies on the light's side and 0.5
  // beyond the far corner.
  return Mat4::Ortho(lo.x, hi.x, lo.y, hi.y, lo.z - 1, hi.z + 0.5f) * view;
}

void RenderSystem::Submit(ViewData& view) {
  _collector.Build(_sorted, _batches);
  MarkVertexFog(_batches, _sorted, view);
  _device->SetInstances(_sorted.data(), _sorted.size());
  if (ShadowMapOn() && view.lightCount > 0 && _viewCamera) {
    // Casters: lit opaque geometry that stands on the ground (the ground itself, cut by the hole,
    // only receives).
    _casters.clear();
    for (const DrawBatch& b : _batches)
      if (b.material->Queue() == static_cast<int>(RenderQueue::Opaque) &&
          b.material->Shader() == ShaderKind::Lit && b.material->Stencil() == StencilMode::None)
        _casters.push_back(b);
    ShadowPass pass;
    pass.size = _settings.shadowMapSize;
    pass.viewProjection = ShadowViewProjection(*_viewCamera, view.lightDirection[0]);
    if (!_casters.empty() && _device->DrawShadowMap(pass, _casters.data(), _casters.size())) {
      // Clip space to texture space: x, y and depth from -1..1 to 0..1.
      Mat4 bias = Mat4::TRS({0.5f, 0.5f, 0.5f}, Quat::Identity(), {0.5f, 0.5f, 0.5f});
      view.shadowMap = true;
      view.shadowMatrix = bias * pass.viewProjection;
      view.shadowTexel = 1.0f / static_cast<float>(pass.size);
      view.shadowBias = 0.0005f;
      _frame.shadowDrawCalls += static_cast<int>(_casters.size());
      _frame.drawCalls += static_cast<int>(_casters.size());
    }
  }
  _device->BeginView(view);
  // The sky goes in once the opaque scene has laid its depth, before anything blends over it.
  bool skyDrawn = !view.sky;
  for (const DrawBatch& b : _batches) {
    if (!skyDrawn && b.material->IsBlended()) {
      _device->DrawSky();
      skyDrawn = true;
      ++_frame.drawCalls;
    }
    _device->Draw(b);
    ++_frame.drawCalls;
    _frame.instances += static_cast<int>(b.instanceCount);
    _frame.triangles += static_cast<int>(b.mesh->SubMeshes()[b.subMesh].indexCount / 3 * b.instanceCount);
  }
  if (!skyDrawn) {
    _device->DrawSky();
    ++_frame.drawCalls;
  }
}

}  // namespace zarn
