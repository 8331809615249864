// Turns every enabled canvas into one UiDrawList per frame (canvases in sorting order, each tree
// depth-first in sibling order). A subtree whose canvas groups fade it to zero is skipped whole.
// RasterizeUi draws a list on the CPU: the headless screenshot path when no GL context exists, and
// what tests use to check what the UI covers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/draw_list.h"

namespace zarn {

class Node;

class UiRenderer {
 public:
  /// Lays out every enabled canvas and fills `out` (cleared first) with the current screen size.
  static void Build(UiDrawList& out);
  /// The same for a single canvas tree (tests).
  static void BuildCanvas(Node& canvasNode, UiDrawList& out);
};

/// Draws `list` over `rgba` (width x height, rows bottom-up, straight alpha), sampling textures
/// with nearest filtering.
void RasterizeUi(const UiDrawList& list, int width, int height, std::vector<uint8_t>& rgba);

}  // namespace zarn
