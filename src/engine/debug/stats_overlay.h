// The stats overlay: frame time, the renderer's draw figures and the physics world's live bodies in
// the top-left corner, over the UI. An ordinary client of those modules: it reads their figures and
// draws through the UI draw list (UiRenderer's overlays). One per engine, made by Of; hidden until
// shown, and F3 toggles it.
#pragma once

#include <cstddef>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/ui_renderer.h"

namespace zarn {

/// What the overlay shows: the last complete frame, the overlay's own draws left out.
struct OverlayFigures {
  float frameMs = 0;  // smoothed real frame time
  float fps = 0;
  int drawCalls = 0;
  int instances = 0;
  int triangles = 0;
  int liveBodies = 0;
};

class StatsOverlay final : public EngineSystem, public UiOverlay {
 public:
  static constexpr KeyCode ToggleKey = KeyCode::F3;

  /// The engine's overlay, made on first use.
  static StatsOverlay& Of(Engine& engine);

  explicit StatsOverlay(Engine& engine);
  ~StatsOverlay() override;
  StatsOverlay(const StatsOverlay&) = delete;
  StatsOverlay& operator=(const StatsOverlay&) = delete;

  bool Visible() const { return _visible; }
  void SetVisible(bool visible) { _visible = visible; }
  const OverlayFigures& Figures() const { return _figures; }

  void OnFrameBegin() override;
  void DrawOverlay(UiDrawList& out) override;

 private:
  Engine& _engine;  // the overlay is the engine's state: the engine outlives it
  OverlayFigures _figures;
  float _smoothedMs = 0;
  int _ownDraws = 0, _ownTriangles = 0;  // what the overlay added to the last frame it drew
  bool _visible = false;
};

}  // namespace zarn
