// GraphicRaycaster: sits on a canvas and finds the graphics under a screen point. Every active,
// enabled graphic that takes raycasts and contains the point is listed in draw order (the topmost
// last). A canvas group that does not block raycasts hides its whole subtree from raycasts.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace zarn {

class Graphic;
class Node;

struct RaycastResult {
  Graphic* graphic = nullptr;
  Node* node = nullptr;
  int sortingOrder = 0;  // of the canvas
};

class GraphicRaycaster : public Component {
  ZARN_COMPONENT(GraphicRaycaster)
 public:
  /// Appends the hits under `screen` (pixels) to `out`, in draw order.
  void Raycast(Vec2 screen, std::vector<RaycastResult>& out);

 private:
  void Walk(Node& node, CanvasGroup::State state, Vec2 screen, int order, std::vector<RaycastResult>& out);
};

}  // namespace zarn
