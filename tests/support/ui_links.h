// Where a finger taps a rich text's link: the middle of the link's first glyph on screen.
#pragma once

#include <optional>

#include "engine/core/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace zarn::test {

/// The screen point of link `link` (its index in the text), checked against the text's own hit
/// test; none when the text has no such link on screen.
inline std::optional<Vec2> LinkPoint(Text& text, int link) {
  if (Canvas* canvas = Canvas::Of(text.GetNode())) canvas->Layout();
  RectTransform* rt = text.GetNode().GetComponent<RectTransform>();
  if (!rt) return std::nullopt;
  const UiRect local = rt->Rect(), screen = rt->ScreenRect();
  for (const LaidItem& cell : text.Layout().cells) {
    if (cell.link != link) continue;
    const float mx = (cell.cellMin.x + cell.cellMax.x) / 2, my = (cell.cellMin.y + cell.cellMax.y) / 2;
    const Vec2 p{screen.x + mx / local.width * screen.width, screen.y + my / local.height * screen.height};
    if (text.FindIntersectingLinkIndex(p) == link) return p;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace zarn::test
