#include "engine/render/render_system.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"

namespace zarn {
namespace {
RenderSystem* gCurrent = nullptr;
int (*gLiveBodies)() = nullptr;

// 3x5 glyphs, five rows top to bottom, three bits per row (4 = left column).
struct Glyph {
  char c;
  uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {':', {0, 2, 0, 2, 0}},
    {'-', {0, 0, 7, 0, 0}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {7, 4, 4, 4, 7}},
    {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'I', {7, 2, 2, 2, 7}},
    {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}},
    {'P', {6, 5, 6, 4, 4}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'W', {5, 5, 7, 7, 5}}, {'Y', {5, 5, 2, 2, 2}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

const std::shared_ptr<Material>& OverlayMaterial() {
  static std::shared_ptr<Material> m = [] {
    auto mat = Material::MakeSprite("StatsOverlay");
    mat->SetQueue(RenderQueue::Overlay);
    return mat;
  }();
  return m;
}

void AddRect(RenderCollector& out, float x, float y, float w, float h, Color c) {
  Mat4 m = Mat4::TRS({x + w * 0.5f, y + h * 0.5f, 0}, Quat::Identity(), {w, h, 1});
  out.Add(Mesh::Builtin(BuiltinMesh::Quad).get(), 0, OverlayMaterial().get(), m, c);
}

void AddText(RenderCollector& out, const char* text, float x, float y, float px, Color c) {
  for (const char* p = text; *p; ++p, x += 4 * px) {
    const Glyph* g = FindGlyph(*p);
    if (!g) continue;
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g->rows[row] & (4 >> col)) AddRect(out, x + col * px, y + (4 - row) * px, px, px, c);
  }
}
}  // namespace

RenderSystem::RenderSystem(Engine& engine, RenderDevice* device) : _engine(engine), _device(device) {
  _previous = gCurrent;
  gCurrent = this;
  engine.AddSystem(this, 100);
}

RenderSystem::~RenderSystem() {
  _engine.RemoveSystem(this);
  if (gCurrent == this) gCurrent = _previous;
}

RenderSystem* RenderSystem::Current() { return gCurrent; }
void RenderSystem::SetLiveBodiesCounter(int (*counter)()) { gLiveBodies = counter; }

void RenderSystem::OnFrameBegin() {
  float dt = Time::UnscaledDeltaTime() * 1000.0f;
  _smoothedFrame = _smoothedFrame <= 0 ? dt : _smoothedFrame + (dt - _smoothedFrame) * 0.1f;
}

void RenderSystem::OnRender() {
  if (Input::GetKeyDown(KeyCode::F3)) _overlayVisible = !_overlayVisible;
  RenderFrame();
}

void RenderSystem::RenderFrame() {
  auto start = std::chrono::steady_clock::now();
  _stats.drawCalls = _stats.instances = _stats.triangles = _stats.cameras = 0;
  _stats.frameMs = _smoothedFrame;
  _stats.fps = _smoothedFrame > 0 ? 1000.0f / _smoothedFrame : 0;
  _stats.liveBodies = gLiveBodies ? gLiveBodies() : 0;
  int w = Screen::Width(), h = Screen::Height();
  if (!_device || !_device->BeginFrame(w, h)) return;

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
      _stats.drawCalls += static_cast<int>(g.batchCount);
      _stats.triangles += static_cast<int>(g.indexCount / 3);
    }
  }
  if (_overlayVisible) DrawOverlay(w, h);
  _device->EndFrame();
  _stats.submitMs =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();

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

  ViewData vd;
  vd.viewProjection = viewProjection;
  vd.cameraPosition = view.position;
  vd.viewport[2] = width;
  vd.viewport[3] = height;
  vd.clearColor = camera.ClearsColor();
  vd.backgroundColor = camera.BackgroundColor();
  Light* lights[2];
  vd.lightCount = Light::PickLights(lights);
  for (int i = 0; i < vd.lightCount; ++i) {
    vd.lightDirection[i] = lights[i]->Direction();
    Color c = lights[i]->GetColor();
    float k = lights[i]->Intensity();
    vd.lightColor[i] = {c.r * k, c.g * k, c.b * k, 1};
  }
  vd.ambient = Light::Ambient();
  ++_stats.cameras;
  Submit(vd);
}

void RenderSystem::DrawOverlay(int width, int height) {
  CameraView view;
  view.frustum = Frustum::FromMatrix(Mat4::Identity());
  _collector.Reset(view);
  const float px = std::max(2.0f, std::round(height / 320.0f));
  const float lineH = 7 * px, x0 = 4 * px;
  float top = height - 4 * px;
  AddRect(_collector, 0, top - 4 * lineH - 2 * px, 80 * px, 4 * lineH + 6 * px, {0, 0, 0, 0.6f});
  // Frame-time bar: full width is two 60 Hz frames; green up to one frame, red beyond.
  float frac = std::min(_stats.frameMs / 33.3f, 1.0f);
  AddRect(_collector, x0, top - lineH * 4, 56 * px * frac, 3 * px,
          _stats.frameMs <= 16.9f ? Color{0.2f, 0.9f, 0.3f, 1} : Color{0.95f, 0.25f, 0.2f, 1});
  char line[48];
  const Color textColor{1, 1, 1, 1};
  std::snprintf(line, sizeof line, "MS %.1f FPS %.0f", _stats.frameMs, _stats.fps);
  AddText(_collector, line, x0, top - lineH, px, textColor);
  // The figures of the scene pass, not counting the overlay's own draw.
  std::snprintf(line, sizeof line, "DRAW %d INST %d", _stats.drawCalls, _stats.instances);
  AddText(_collector, line, x0, top - lineH * 2, px, textColor);
  std::snprintf(line, sizeof line, "BODY %d", _stats.liveBodies);
  AddText(_collector, line, x0, top - lineH * 3, px, textColor);

  ViewData vd;
  vd.viewProjection = Mat4::Ortho(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
  vd.viewport[2] = width;
  vd.viewport[3] = height;
  vd.clearColor = false;
  vd.clearDepth = false;
  RenderStats scene = _stats;
  Submit(vd);
  _stats = scene;  // the overlay reports the scene, not itself
}

void RenderSystem::Submit(const ViewData& view) {
  _collector.Build(_sorted, _batches);
  _device->BeginView(view);
  _device->SetInstances(_sorted.data(), _sorted.size());
  for (const DrawBatch& b : _batches) {
    _device->Draw(b);
    ++_stats.drawCalls;
    _stats.instances += static_cast<int>(b.instanceCount);
    _stats.triangles += static_cast<int>(b.mesh->SubMeshes()[b.subMesh].indexCount / 3 * b.instanceCount);
  }
}

}  // namespace zarn
