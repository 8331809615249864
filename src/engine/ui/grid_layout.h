// GridLayout: places the active children of its node in a grid of equal cells, row by row from the
// upper-left corner, inside the padding. Children get upper-left anchors, the cell size and the
// cell's position; their pivots and scales are theirs (a scaled child grows about its pivot).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

/// Where a block sits inside a larger rectangle (the nine text anchors).
enum class UiAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct UiPadding {
  float Left = 0, Right = 0, Top = 0, Bottom = 0;
  void VisitFields(FieldVisitor& v);
};

class GridLayout : public Component {
  ZARN_COMPONENT(GridLayout)
 public:
  Vec2 CellSize{100, 100};
  Vec2 Spacing;
  UiPadding Padding;
  /// Fixed number of columns; 0 fits as many as the width allows.
  int Columns = 0;
  UiAlignment ChildAlignment = UiAlignment::UpperLeft;

  /// Positions the children inside a rectangle of `size` (this node's layout size).
  void Arrange(Vec2 size);
  /// Columns used for a rectangle of that width.
  int ColumnsFor(float width) const;
  /// Height the rows of the active children need, padding included.
  float PreferredHeight(float width) const;

  void VisitFields(FieldVisitor& v) override;

 private:
  int ActiveChildCount() const;
};

}  // namespace zarn
