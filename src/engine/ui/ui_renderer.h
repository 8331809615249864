// Turns every enabled canvas into one UiDrawList per frame (canvases in sorting order, each tree
// depth-first in sibling order), then lets the engine's overlays (the stats overlay) draw on top.
// A subtree whose canvas groups fade it to zero is skipped whole.
// RasterizeUi draws a list on the CPU: the headless screenshot path when no GL context exists, and
// what tests use to check what the UI covers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/draw_list.h"

namespace zarn {

class Engine;
class Node;

/// Screen-space drawing over every canvas, added to an engine by AddOverlay.
class UiOverlay {
 public:
  virtual ~UiOverlay() = default;
  virtual void DrawOverlay(UiDrawList& out) = 0;
};

class UiRenderer {
 public:
  /// The engine's overlays, drawn in the order added; an overlay removes itself before it goes.
  static void AddOverlay(Engine& engine, UiOverlay* overlay);
  static void RemoveOverlay(Engine& engine, UiOverlay* overlay);
  /// Lays out every enabled canvas and fills `out` (cleared first) with the current screen size.
  static void Build(UiDrawList& out);
  /// The same for a single canvas tree (tests).
  static void BuildCanvas(Node& canvasNode, UiDrawList& out);
};

/// Draws `list` over `rgba` (width x height, rows bottom-up, straight alpha), sampling textures
/// with nearest filtering.
void RasterizeUi(const UiDrawList& list, int width, int height, std::vector<uint8_t>& rgba);

}  // namespace zarn
