// Layout groups place the active children of their node before the children are laid out.
// GridLayout: a grid of equal cells, row by row from the upper-left corner, inside the padding.
// Children get upper-left anchors, the cell size and the cell's position; their pivots and scales
// are theirs (a scaled child grows about its pivot).
// VerticalLayout: children stacked from the top with spacing, each keeping its own height (a text
// set to fit takes its preferred height); optionally stretched to the width and with the group's
// own height fitted to its content (a scrolling log).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

/// Where a block sits inside a larger rectangle (the nine text anchors).
enum class UiAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct UiPadding {
  float Left = 0, Right = 0, Top = 0, Bottom = 0;
  void VisitFields(FieldVisitor& v);
};

class LayoutGroup : public Component {
 public:
  /// Positions the children inside a rectangle of `size` (this node's layout size).
  virtual void Arrange(Vec2 size) = 0;
};

class GridLayout : public LayoutGroup {
  ZARN_COMPONENT(GridLayout)
 public:
  Vec2 CellSize{100, 100};
  Vec2 Spacing;
  UiPadding Padding;
  /// Fixed number of columns; 0 fits as many as the width allows.
  int Columns = 0;
  UiAlignment ChildAlignment = UiAlignment::UpperLeft;

  void Arrange(Vec2 size) override;
  /// Columns used for a rectangle of that width.
  int ColumnsFor(float width) const;
  /// Height the rows of the active children need, padding included.
  float PreferredHeight(float width) const;

  void VisitFields(FieldVisitor& v) override;

 private:
  int ActiveChildCount() const;
};

class VerticalLayout : public LayoutGroup {
  ZARN_COMPONENT(VerticalLayout)
 public:
  float Spacing = 0;
  UiPadding Padding;
  /// Children take the group's inner width.
  bool ControlChildWidth = true;
  /// Children with a Text take the height their text needs at that width.
  bool FitTextHeight = true;
  /// The group's own height follows its content (it must not be stretched vertically).
  bool FitContentHeight = false;

  void Arrange(Vec2 size) override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace zarn
