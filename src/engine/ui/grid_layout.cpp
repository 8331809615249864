/*
 * Places the active children that have a RectTransform by rewriting their anchors, size and
 * position. Both layouts measure y downwards from the top and negate it at the end, because
 * anchored positions point up. The grid derives columns, then rows, then the block's offset, while
 * the vertical stack carries a running y from child to child.
 */
#include "engine/ui/grid_layout.h"

#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(GridLayout);
ZARN_REGISTER_COMPONENT(VerticalLayout);

void UiPadding::VisitFields(FieldVisitor& v) {
  Visit(v, "Left", Left);
  Visit(v, "Right", Right);
  Visit(v, "Top", Top);
  Visit(v, "Bottom", Bottom);
}

int GridLayout::ActiveChildCount() const {
  int n = 0;
  const Node& node = GetNode();
  for (size_t i = 0; i < node.ChildCount(); ++i)
    if (node.Child(i)->ActiveSelf() && node.Child(i)->GetComponent<RectTransform>()) ++n;
  return n;
}

int GridLayout::ColumnsFor(float width) const {
  if (Columns > 0) return Columns;
  float inner = width - Padding.Left - Padding.Right;
  float step = CellSize.x + Spacing.x;
  if (step <= 0) return 1;
  // N cells have only N - 1 gaps, so one spacing is added before dividing: inner width 320, cells
  // 100 and spacing 10 give 330 / 110 = 3. The small epsilon keeps rounding from losing a column
  // that fits exactly, and one column is the minimum.
  return std::max(1, static_cast<int>(std::floor((inner + Spacing.x) / step + 1e-4f)));
}

float GridLayout::PreferredHeight(float width) const {
  int n = ActiveChildCount();
  int cols = ColumnsFor(width);
  // Rounds up, so 7 children in 3 columns take 3 rows; no children give 0 rows and leave just the
  // padding.
  int rows = (n + cols - 1) / cols;
  return Padding.Top + Padding.Bottom + (rows > 0 ? rows * CellSize.y + (rows - 1) * Spacing.y : 0);
}

void GridLayout::Arrange(Vec2 size) {
  int n = ActiveChildCount();
  if (n == 0) return;
  int cols = ColumnsFor(size.x);
  int rows = (n + cols - 1) / cols;
  // A grid with fewer children than columns is aligned by the columns it fills, not by the full
  // row.
  int usedCols = std::min(cols, n);
  float blockW = usedCols * CellSize.x + (usedCols - 1) * Spacing.x;
  float blockH = rows * CellSize.y + (rows - 1) * Spacing.y;
  float innerW = size.x - Padding.Left - Padding.Right;
  float innerH = size.y - Padding.Top - Padding.Bottom;
  // The enum runs row by row in threes, so MiddleRight (5) gives fx = 1 and fy = 0.5; reordering
  // it would break this.
  int a = static_cast<int>(ChildAlignment);
  float fx = (a % 3) * 0.5f, fy = (a / 3) * 0.5f;  // 0 left/upper, 0.5 centre, 1 right/lower
  float startX = Padding.Left + (innerW - blockW) * fx;
  float startY = Padding.Top + (innerH - blockH) * fy;  // measured down from the top

  Node& node = GetNode();
  int index = 0;
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    Node* child = node.Child(i);
    if (!child->ActiveSelf()) continue;
    auto* rt = child->GetComponent<RectTransform>();
    if (!rt) continue;
    int col = index % cols, row = index / cols;
    ++index;
    float x = startX + col * (CellSize.x + Spacing.x);
    float y = startY + row * (CellSize.y + Spacing.y);
    Vec2 pivot = rt->Pivot();
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetSizeDelta(CellSize);
    // The anchored position places the pivot, not the corner: a 100 unit cell at y = 0 with a
    // centred pivot goes to -50.
    rt->SetAnchoredPosition({x + pivot.x * CellSize.x, -(y + (1 - pivot.y) * CellSize.y)});
  }
}

void GridLayout::VisitFields(FieldVisitor& v) {
  Visit(v, "CellSize", CellSize);
  Visit(v, "Spacing", Spacing);
  Visit(v, "Padding", Padding);
  Visit(v, "Columns", Columns);
  Visit(v, "ChildAlignment", ChildAlignment);
}

void VerticalLayout::Arrange(Vec2 size) {
  Node& node = GetNode();
  float innerW = size.x - Padding.Left - Padding.Right;
  float y = Padding.Top;
  bool first = true;
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    Node* child = node.Child(i);
    if (!child->ActiveSelf()) continue;
    auto* rt = child->GetComponent<RectTransform>();
    if (!rt) continue;
    if (!first) y += Spacing;
    first = false;
    Vec2 pivot = rt->Pivot();
    Vec2 childSize = rt->SizeDelta();
    rt->SetAnchors({0, 1}, {0, 1});
    if (ControlChildWidth) childSize.x = innerW;
    // The width is applied before the text is measured, since its preferred height depends on
    // where lines wrap.
    rt->SetSizeDelta(childSize);
    if (FitTextHeight)
      if (auto* text = child->GetComponent<Text>()) childSize.y = text->PreferredSize().y;
    rt->SetSizeDelta(childSize);
    rt->SetAnchoredPosition({Padding.Left + pivot.x * childSize.x, -(y + (1 - pivot.y) * childSize.y)});
    y += childSize.y;
  }
  // From here y is the whole content height, both paddings included.
  y += Padding.Bottom;
  if (FitContentHeight)
    if (auto* own = node.GetComponent<RectTransform>(); own && own->AnchorMin().y == own->AnchorMax().y)
      if (own->SizeDelta().y != y) own->SetSizeDelta({own->SizeDelta().x, y});
}

void VerticalLayout::VisitFields(FieldVisitor& v) {
  Visit(v, "Spacing", Spacing);
  Visit(v, "Padding", Padding);
  Visit(v, "ControlChildWidth", ControlChildWidth);
  Visit(v, "FitTextHeight", FitTextHeight);
  Visit(v, "FitContentHeight", FitContentHeight);
}

}  // namespace zarn
