/*
 * Gathers UI geometry into shared vertex and index buffers and cuts the index range into batches
 * by texture. The mesh builder converts colours, maps local points to pixels and applies the clip
 * rectangle, then passes the result to the list. Triangles are counted in the latest batch, so a
 * texture has to be set before geometry is added.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>

namespace zarn {

void UiDrawList::Clear() {
  vertices.clear();
  indices.clear();
  batches.clear();
}

// Batches keep drawing order and are not merged across a change: textures A, A, B, A give three
// batches.
void UiDrawList::SetTexture(const Texture* texture) {
  if (!batches.empty() && batches.back().texture == texture) return;
  // The last batch has no triangles yet, so it is retargeted instead of leaving an empty one
  // behind. Its firstIndex is still right because no index was added since.
  if (!batches.empty() && batches.back().indexCount == 0) {
    batches.back().texture = texture;
    return;
  }
  batches.push_back({texture, static_cast<uint32_t>(indices.size()), 0});
}

uint32_t UiDrawList::AddVertex(Vec2 position, Vec2 uv, Color32 color) {
  vertices.push_back({position.x, position.y, uv.x, uv.y, color});
  return static_cast<uint32_t>(vertices.size() - 1);
}

void UiDrawList::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
  if (!batches.empty()) batches.back().indexCount += 3;
}

// Two triangles share the diagonal from corner 0 to corner 2, which makes four vertices and six
// indices; QuadCount relies on the six.
void UiDrawList::AddQuad(const Vec2 pos[4], const Vec2 uv[4], Color32 color) {
  uint32_t i0 = AddVertex(pos[0], uv[0], color);
  uint32_t i1 = AddVertex(pos[1], uv[1], color);
  uint32_t i2 = AddVertex(pos[2], uv[2], color);
  uint32_t i3 = AddVertex(pos[3], uv[3], color);
  AddTriangle(i0, i1, i2);
  AddTriangle(i0, i2, i3);
}

Vec2 UiMeshBuilder::Map(Vec2 p) const {
  Vec3 s = _m.MultiplyPoint({p.x, p.y, 0});
  return {s.x, s.y};
}

Color32 UiMeshBuilder::ToVertexColor(Color c) const {
  // Adding 0.5 before the cast rounds to the nearest step instead of down: 0.5 becomes 128.
  // Clamping first keeps the value within a byte.
  auto b = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a * _alpha)};
}

void UiMeshBuilder::Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color) {
  Color32 c = ToVertexColor(color);
  // Tested after rounding, so an alpha too faint to show, such as 0.001, also adds no geometry.
  if (c.a == 0) return;
  Vec2 pos[4] = {Map(min), Map({min.x, max.y}), Map(max), Map({max.x, min.y})};
  Vec2 uv[4] = {uvMin, {uvMin.x, uvMax.y}, uvMax, {uvMax.x, uvMin.y}};
  if (_clip) {
    // Bounds are taken over the four mapped corners, since a rotation or mirrored scale can put
    // any of them at the extremes.
    float x0 = std::min({pos[0].x, pos[1].x, pos[2].x, pos[3].x}),
          x1 = std::max({pos[0].x, pos[1].x, pos[2].x, pos[3].x});
    float y0 = std::min({pos[0].y, pos[1].y, pos[2].y, pos[3].y}),
          y1 = std::max({pos[0].y, pos[1].y, pos[2].y, pos[3].y});
    if (x1 <= _clip->x || x0 >= _clip->z || y1 <= _clip->y || y0 >= _clip->w) return;  // outside
    bool inside = x0 >= _clip->x && x1 <= _clip->z && y0 >= _clip->y && y1 <= _clip->w;
    // Only a quad whose sides still run along the screen axes remains a quad when cut to the clip
    // rectangle. Others that overlap it are added whole.
    bool aligned =
        pos[0].x == pos[1].x && pos[0].y == pos[3].y && pos[2].x == pos[3].x && pos[1].y == pos[2].y;
    // Requiring a width and height above zero keeps the divisions in u and v below valid.
    if (!inside && aligned && x1 > x0 && y1 > y0) {
      // Cut the rectangle and its uvs by the same fractions (the uvs may run either way).
      float cx0 = std::max(x0, _clip->x), cx1 = std::min(x1, _clip->z);
      float cy0 = std::max(y0, _clip->y), cy1 = std::min(y1, _clip->w);
      Vec2 lo = pos[0], hi = pos[2];  // the corners mapped from min and max
      // For a quad from x = 0 to 100 with u from 0 to 1, a clip edge at 25 gives u = 0.25. Under a
      // mirrored scale lo.x exceeds hi.x and both differences change sign, so the fraction still
      // holds.
      auto u = [&](float x) { return uvMin.x + (uvMax.x - uvMin.x) * (x - lo.x) / (hi.x - lo.x); };
      auto v = [&](float y) { return uvMin.y + (uvMax.y - uvMin.y) * (y - lo.y) / (hi.y - lo.y); };
      Vec2 cp[4] = {{cx0, cy0}, {cx0, cy1}, {cx1, cy1}, {cx1, cy0}};
      Vec2 cuv[4] = {{u(cx0), v(cy0)}, {u(cx0), v(cy1)}, {u(cx1), v(cy1)}, {u(cx1), v(cy0)}};
      _list.AddQuad(cp, cuv, c);
      return;
    }
  }
  _list.AddQuad(pos, uv, c);
}

void UiMeshBuilder::Polygon(const Vec2* points, const Vec2* uvs, int count, Color color) {
  if (count < 3) return;
  Color32 c = ToVertexColor(color);
  if (c.a == 0) return;
  if (_clip) {  // kept or dropped whole: fills are not cut
    Vec2 first = Map(points[0]);
    if (first.x < _clip->x || first.x > _clip->z || first.y < _clip->y || first.y > _clip->w) return;
  }
  uint32_t first = _list.AddVertex(Map(points[0]), uvs[0], c);
  for (int i = 1; i < count; ++i) _list.AddVertex(Map(points[i]), uvs[i], c);
  // Relies on the vertices having consecutive indices from first. Five points give the triangles
  // 0-1-2, 0-2-3 and 0-3-4.
  for (int i = 1; i + 1 < count; ++i) _list.AddTriangle(first, first + i, first + i + 1);
}

}  // namespace zarn
