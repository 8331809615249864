/*
 * Samples the figures at frame begin and, while visible, paints them as quads in the UI draw list.
 * Sampling goes on while hidden, so the smoothed time is already settled when the overlay appears.
 * DrawOverlay measures how many batches and triangles it added, and the next OnFrameBegin takes
 * those off the renderer's totals and clears them. That exchange relies on a frame begin coming
 * between two draws.
 */
#include "engine/debug/stats_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace zarn {
namespace {

// 3x5 glyphs, five rows top to bottom, three bits per row (4 = left column).
struct Glyph {
  char c;
  uint8_t rows[5];
};
// In '7', {7, 1, 1, 1, 1}, the top row fills all three columns and the rest light the right one.
// Letters are upper case only.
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

Color32 ToColor32(Color c) {
  // Without the clamp a component above 1 would wrap in the cast: 1.2 gives 306, which becomes 50.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void AddRect(UiDrawList& out, float x, float y, float w, float h, Color c) {
  const Vec2 pos[4] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
  const Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  out.AddQuad(pos, uv, ToColor32(c));
}

void AddText(UiDrawList& out, const char* text, float x, float y, float px, Color c) {
  // The pen moves four cells per character, three for the glyph and one as a gap. Characters with
  // no glyph advance it too, so a space keeps its width.
  for (const char* p = text; *p; ++p, x += 4 * px) {
    const Glyph* g = FindGlyph(*p);
    if (!g) continue;
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g->rows[row] & (4 >> col)) AddRect(out, x + col * px, y + (4 - row) * px, px, px, c);
  }
}

}  // namespace

StatsOverlay& StatsOverlay::Of(Engine& engine) { return engine.State<StatsOverlay>(); }

StatsOverlay::StatsOverlay(Engine& engine) : _engine(engine) {
  // After input (-100), so the toggle key reads this frame's state.
  engine.AddSystem(this, -90);
  UiRenderer::AddOverlay(engine, this);
}

StatsOverlay::~StatsOverlay() {
  UiRenderer::RemoveOverlay(_engine, this);
  _engine.RemoveSystem(this);
}

void StatsOverlay::OnFrameBegin() {
  if (Input::GetKeyDown(ToggleKey)) _visible = !_visible;
  float ms = Time::UnscaledDeltaTime() * 1000.0f;
  // The first sample seeds the average. After that each frame moves it a tenth of the way, so one
  // 26 ms frame after a steady 16 ms reads 17 ms.
  _smoothedMs = _smoothedMs <= 0 ? ms : _smoothedMs + (ms - _smoothedMs) * 0.1f;
  _figures.frameMs = _smoothedMs;
  _figures.fps = _smoothedMs > 0 ? 1000.0f / _smoothedMs : 0;
  // With no render system the renderer figures keep their last values.
  if (const RenderSystem* render = RenderSystem::Current()) {
    const RenderStats& s = render->Stats();
    _figures.drawCalls = std::max(0, s.drawCalls - _ownDraws);
    _figures.instances = s.instances;
    _figures.triangles = std::max(0, s.triangles - _ownTriangles);
  }
  _figures.liveBodies = Physics::LiveBodyCount();
  // Cleared on every frame, so a frame in which the overlay was not drawn has nothing subtracted
  // from it.
  _ownDraws = _ownTriangles = 0;
}

void StatsOverlay::DrawOverlay(UiDrawList& out) {
  if (!_visible) return;
  const size_t batches = out.batches.size(), indices = out.indices.size();
  out.SetTexture(Texture::White().get());
  const float height = static_cast<float>(out.screenHeight);
  // A glyph cell is a whole number of pixels and at least 2: a screen height of 1080 gives
  // round(3.375) = 3.
  const float px = std::max(2.0f, std::round(height / 320.0f));
  const float lineH = 7 * px, x0 = 4 * px;
  const float top = height - 4 * px;
  AddRect(out, 0, top - 4 * lineH - 2 * px, 80 * px, 4 * lineH + 6 * px, {0, 0, 0, 0.6f});
  // Frame-time bar: full width is two 60 Hz frames; green up to one frame, red beyond.
  const float frac = std::min(_figures.frameMs / 33.3f, 1.0f);
  // A 60 Hz frame of about 16.7 ms fills half the bar, 28 cells, and stays green because the limit
  // sits slightly above it.
  AddRect(out, x0, top - lineH * 4, 56 * px * frac, 3 * px,
          _figures.frameMs <= 16.9f ? Color{0.2f, 0.9f, 0.3f, 1} : Color{0.95f, 0.25f, 0.2f, 1});
  char line[48];
  const Color textColor{1, 1, 1, 1};
  std::snprintf(line, sizeof line, "MS %.1f FPS %.0f", _figures.frameMs, _figures.fps);
  AddText(out, line, x0, top - lineH, px, textColor);
  std::snprintf(line, sizeof line, "DRAW %d INST %d", _figures.drawCalls, _figures.instances);
  AddText(out, line, x0, top - lineH * 2, px, textColor);
  std::snprintf(line, sizeof line, "BODY %d", _figures.liveBodies);
  AddText(out, line, x0, top - lineH * 3, px, textColor);
  // Left out of the next frame's figures: the overlay reports the frame, not itself.
  _ownDraws = static_cast<int>(out.batches.size() - batches);
  _ownTriangles = static_cast<int>((out.indices.size() - indices) / 3);
}

}  // namespace zarn
