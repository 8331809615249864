#include "engine/render/render_system.h"

#include <algorithm>
#include <cstdio>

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

RenderSystem::RenderSystem(Engine& engine, RenderDevice* device) : _engine(engine), _device(device) {
  CurrentRender& current = engine.State<CurrentRender>();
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
  if (current.system == this) current.system = _previous;
}

RenderSystem* RenderSystem::Current() {
  Engine* engine = Engine::Current();
  const CurrentRender* c = engine ? engine->FindState<CurrentRender>() : nullptr;
  return c ? c->system : nullptr;
}

void RenderSystem::OnRender() { RenderFrame(); }

void RenderSystem::RenderFrame() {
  auto start = std::chrono::steady_clock::now();
  _frame = RenderStats{};
  int w = Screen::Width(), h = Screen::Height();
  if (!_device || !_device->BeginFrame(w, h)) {
    _stats = _frame;
    return;
  }

  // Insertion sort: stable, and unlike std::stable_sort it needs no scratch buffer each frame.
  _cameras.assign(Camera::All().begin(), Camera::All().end());
  for (size_t i = 1; i < _cameras.size(); ++i)
    for (size_t j = i; j > 0 && _cameras[j]->Depth() < _cameras[j - 1]->Depth(); --j)
      std::swap(_cameras[j], _cameras[j - 1]);
  if (_cameras.empty()) {
    ViewData clear;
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
  _device->EndFrame();
  _frame.submitMs =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
  _stats = _frame;
  ++_totals.frames;
  _totals.submitMsSum += _frame.submitMs;
  _totals.submitMsWorst = std::max(_totals.submitMsWorst, _frame.submitMs);
  if (_frame.submitMs > 1) ++_totals.framesOver1Ms;
  if (_totals.frames > 10) _totals.submitMsWorstWarm = std::max(_totals.submitMsWorstWarm, _frame.submitMs);
  _totals.drawCallsWorst = std::max(_totals.drawCallsWorst, _frame.drawCalls);
  _totals.instancesWorst = std::max(_totals.instancesWorst, _frame.instances);

  if (!_screenshotPath.empty()) {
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
  for (Renderer* r : Renderer::All()) r->Collect(_collector, view);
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
  Submit(vd);
}

void RenderSystem::Submit(const ViewData& view) {
  _collector.Build(_sorted, _batches);
  _device->BeginView(view);
  _device->SetInstances(_sorted.data(), _sorted.size());
  for (const DrawBatch& b : _batches) {
    _device->Draw(b);
    ++_frame.drawCalls;
    _frame.instances += static_cast<int>(b.instanceCount);
    _frame.triangles += static_cast<int>(b.mesh->SubMeshes()[b.subMesh].indexCount / 3 * b.instanceCount);
  }
}

}  // namespace zarn
