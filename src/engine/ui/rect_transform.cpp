/*
 * Turns anchors, pivot, size delta and anchored position into a size, a local position and screen
 * corners. Sizes are worked out on demand by climbing the parents until a canvas gives its own,
 * while ApplyLayout writes the node's position. It records what it wrote in _written, and
 * SyncFromNode compares the node with that record to fold outside moves into _anchoredPosition, so
 * it must run before that field is read or replaced. Parent and component lookups are cached in
 * mutable fields.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/scroll_rect.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(RectTransform);

RectTransform* RectTransform::ParentRect() const {
  const Node* p = GetNode().Parent();
  // A null reference repeats the lookup too, so a RectTransform added later to the same parent is
  // found.
  if (p != _parentNode || !_parentRect) {
    _parentNode = p;
    _parentRect = p ? p->GetComponent<RectTransform>() : nullptr;
  }
  return _parentRect.Get();
}

const RectTransform::Parts& RectTransform::GetParts() const {
  const Node& n = GetNode();
  size_t count = n.ComponentCount();
  // Only eight ids are stored, so a node with more components never matches and is scanned on each
  // call.
  bool same = count == _seenCount && count <= 8;
  auto id = [](const Component* c) { return (static_cast<uint64_t>(c->Slot()) << 32) | c->Generation(); };
  for (size_t i = 0; same && i < count; ++i) same = id(n.ComponentAt(i)) == _seen[i];
  if (same) return _parts;
  _parts = Parts{};
  _seenCount = count;
  for (size_t i = 0; i < count && i < 8; ++i) _seen[i] = id(n.ComponentAt(i));
  // The first component of each kind wins, and graphics past the fourth are left out.
  n.ForEachComponent([&](Component& c) {
    if (auto* g = dynamic_cast<Graphic*>(&c)) {
      if (_parts.graphicCount < 4) _parts.graphics[_parts.graphicCount++] = g;
    } else if (auto* cv = dynamic_cast<Canvas*>(&c)) {
      if (!_parts.canvas) _parts.canvas = cv;
    } else if (auto* cg = dynamic_cast<CanvasGroup*>(&c)) {
      if (!_parts.group) _parts.group = cg;
    } else if (auto* lg = dynamic_cast<LayoutGroup*>(&c)) {
      if (!_parts.layout) _parts.layout = lg;
    } else if (auto* m = dynamic_cast<RectMask*>(&c)) {
      if (!_parts.mask) _parts.mask = m;
    }
  });
  return _parts;
}

Canvas* RectTransform::GetCanvas() const {
  for (const RectTransform* rt = this; rt; rt = rt->ParentRect())
    if (Canvas* c = rt->GetParts().canvas) return c;
  return nullptr;
}

Vec2 RectTransform::Size() const {
  if (const Canvas* c = GetParts().canvas) return c->Size();
  Vec2 parentSize;
  if (const RectTransform* p = ParentRect()) parentSize = p->Size();
  // With a parent 800 wide, anchors 0.25 to 0.75 and a size delta of 20, the width is 800 * 0.5 +
  // 20 = 420.
  return {parentSize.x * (_anchorMax.x - _anchorMin.x) + _sizeDelta.x,
          parentSize.y * (_anchorMax.y - _anchorMin.y) + _sizeDelta.y};
}

UiRect RectTransform::Rect() const {
  Vec2 s = Size();
  return {-_pivot.x * s.x, -_pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::AnchorReference(Vec2 parentSize, Vec2 parentPivot) const {
  Vec2 parentMin{-parentPivot.x * parentSize.x, -parentPivot.y * parentSize.y};
  // The node's own pivot picks a point between its anchors: parent width 800 with pivot 0.5,
  // anchors 0.25 to 0.75 and own pivot 0 give -400 + 800 * 0.25 = -200.
  return {parentMin.x + parentSize.x * (_anchorMin.x + (_anchorMax.x - _anchorMin.x) * _pivot.x),
          parentMin.y + parentSize.y * (_anchorMin.y + (_anchorMax.y - _anchorMin.y) * _pivot.y)};
}

void RectTransform::SyncFromNode() const {
  if (!_hasWritten) return;
  Vec3 p = GetNode().LocalPosition();
  if (p.x != _written.x || p.y != _written.y) {
    // Adds just the difference: written x 100 and node x 130 turn an anchored x of 10 into 40.
    // Updating _written keeps the move from counting twice.
    _anchoredPosition += Vec2{p.x, p.y} - _written;
    _written = {p.x, p.y};
  }
}

Vec2 RectTransform::AnchoredPosition() const {
  SyncFromNode();
  return _anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
  // Brings _written up to date first; otherwise the sync inside ApplyLayout would add an earlier
  // outside move on top of v.
  SyncFromNode();
  _anchoredPosition = v;
  if (GetParts().canvas) return;  // the canvas places itself
  Vec2 parentSize, parentPivot{0.5f, 0.5f};
  if (const RectTransform* p = ParentRect()) {
    parentSize = p->Size();
    parentPivot = p->Pivot();
  }
  ApplyLayout(parentSize, parentPivot);
}

Vec2 RectTransform::ApplyLayout(Vec2 parentSize, Vec2 parentPivot) {
  SyncFromNode();
  Vec2 pos = AnchorReference(parentSize, parentPivot) + _anchoredPosition;
  Node& n = GetNode();
  Vec3 lp = n.LocalPosition();
  if (lp.x != pos.x || lp.y != pos.y) n.SetLocalPosition({pos.x, pos.y, lp.z});
  _written = pos;
  _hasWritten = true;
  return {parentSize.x * (_anchorMax.x - _anchorMin.x) + _sizeDelta.x,
          parentSize.y * (_anchorMax.y - _anchorMin.y) + _sizeDelta.y};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Vec2 parentSize;
  if (const RectTransform* p = ParentRect()) parentSize = p->Size();
  // Solves Size() for the delta: size 700 under a parent 800 wide with anchors 0 to 1 gives -100.
  if (axis == 0)
    _sizeDelta.x = size - parentSize.x * (_anchorMax.x - _anchorMin.x);
  else
    _sizeDelta.y = size - parentSize.y * (_anchorMax.y - _anchorMin.y);
}

void RectTransform::Stretch() {
  _anchorMin = {0, 0};
  _anchorMax = {1, 1};
  _sizeDelta = {0, 0};
  SetAnchoredPosition({0, 0});
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
  UiRect r = Rect();
  const Mat4& m = GetNode().LocalToWorld();
  out[0] = m.MultiplyPoint({r.x, r.y, 0});
  out[1] = m.MultiplyPoint({r.x, r.y + r.height, 0});
  out[2] = m.MultiplyPoint({r.x + r.width, r.y + r.height, 0});
  out[3] = m.MultiplyPoint({r.x + r.width, r.y, 0});
}

UiRect RectTransform::ScreenRect() const {
  Vec3 c[4];
  GetWorldCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  // Rotation or a negative scale can make any corner the extreme one, so all four are compared.
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
  Vec3 p = GetNode().InverseTransformPoint({screen.x, screen.y, 0});
  return {p.x, p.y};
}

void RectTransform::VisitFields(FieldVisitor& v) {
  SyncFromNode();
  Visit(v, "AnchorMin", _anchorMin);
  Visit(v, "AnchorMax", _anchorMax);
  Visit(v, "Pivot", _pivot);
  Visit(v, "AnchoredPosition", _anchoredPosition);
  Visit(v, "SizeDelta", _sizeDelta);
}

}  // namespace zarn
