// RectTransform: the rectangle of a UI node inside its parent's rectangle. The anchors (fractions of
// the parent's rectangle) give the points the corners follow; the anchored position is the pivot's
// offset from the anchors' reference point and the size delta is the size beyond the anchors' span.
// The layout pass writes the node's local position from these, so node scale, rotation and tweens of
// the local position keep working; a local position that code changed is read back into the
// anchored position at the next pass. Local units are canvas units, y up.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace zarn {

class Node;
class Canvas;
class CanvasGroup;
class Graphic;
class LayoutGroup;
class RectMask;

/// A rectangle in some local space; (x, y) is the lower-left corner.
struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 Size() const { return {width, height}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class RectTransform : public Component {
  ZARN_COMPONENT(RectTransform)
 public:
  Vec2 AnchorMin() const { return _anchorMin; }
  Vec2 AnchorMax() const { return _anchorMax; }
  Vec2 Pivot() const { return _pivot; }
  Vec2 AnchoredPosition() const;
  Vec2 SizeDelta() const { return _sizeDelta; }
  void SetAnchorMin(Vec2 v) { _anchorMin = v; }
  void SetAnchorMax(Vec2 v) { _anchorMax = v; }
  void SetAnchors(Vec2 min, Vec2 max) {
    _anchorMin = min;
    _anchorMax = max;
  }
  void SetPivot(Vec2 v) { _pivot = v; }
  /// Moves the node at once (the local position follows), so reads in the same frame agree.
  void SetAnchoredPosition(Vec2 v);
  void SetSizeDelta(Vec2 v) { _sizeDelta = v; }
  /// Sets the size along one axis (0 x, 1 y) whatever the anchors span.
  void SetSizeWithCurrentAnchors(int axis, float size);
  /// Stretches to fill the parent: anchors 0..1, no size delta, centred.
  void Stretch();

  /// Size in local units: the anchors' span of the parent's size plus the size delta.
  Vec2 Size() const;
  /// The rectangle in the node's own space (the pivot is the origin).
  UiRect Rect() const;
  /// Corners in screen pixels: lower-left, upper-left, upper-right, lower-right.
  void GetWorldCorners(Vec3 out[4]) const;
  /// Axis-aligned screen rectangle around the corners.
  UiRect ScreenRect() const;
  /// Screen point (pixels) in this rectangle's local space.
  Vec2 ScreenToLocal(Vec2 screen) const;
  bool ContainsScreenPoint(Vec2 screen) const { return Rect().Contains(ScreenToLocal(screen)); }

  /// The rectangle of the node's parent, or nullptr.
  RectTransform* ParentRect() const;
  /// The nearest canvas at or above this node, or nullptr.
  Canvas* GetCanvas() const;

  /// The UI components on this node. Walks over the tree use this instead of GetComponent: it is
  /// found again only when the node's component list changes, so its raw pointers never outlive
  /// their targets (the node owns them).
  struct Parts {
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    LayoutGroup* layout = nullptr;
    RectMask* mask = nullptr;
    Graphic* graphics[4] = {};
    int graphicCount = 0;
  };
  const Parts& GetParts() const;

  /// Layout pass: writes the local position from the anchors within a parent of `parentSize` whose
  /// pivot is `parentPivot`. Returns this rectangle's size for the children.
  Vec2 ApplyLayout(Vec2 parentSize, Vec2 parentPivot);
  /// Local position the anchors put the pivot at, for a parent of that size and pivot.
  Vec2 AnchorReference(Vec2 parentSize, Vec2 parentPivot) const;

  void VisitFields(FieldVisitor& v) override;

 private:
  void SyncFromNode() const;  // picks up a local position set by code

  Vec2 _anchorMin{0.5f, 0.5f};
  Vec2 _anchorMax{0.5f, 0.5f};
  Vec2 _pivot{0.5f, 0.5f};
  mutable Vec2 _anchoredPosition;
  Vec2 _sizeDelta{100, 100};
  mutable Vec2 _written;  // local position the last layout wrote
  mutable bool _hasWritten = false;
  // Caches; checked against the node on every use.
  mutable Parts _parts;
  mutable uint64_t _seen[8] = {};  // slot and generation: a reused address is not the same component
  mutable size_t _seenCount = ~size_t{0};
  mutable const Node* _parentNode = nullptr;
  mutable Ref<RectTransform> _parentRect;
};

}  // namespace zarn
