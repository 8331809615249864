// The UI as the renderer receives it: one vertex and index buffer per frame, in screen pixels (origin
// bottom-left, y up), split into batches that share a texture. Draw the batches in order with
// alpha blending (straight alpha: src_alpha, one_minus_src_alpha), no depth test, no face culling
// (fans wind either way), an orthographic
// projection of (0, width, 0, height), and colour = texture sample * vertex colour.
// Buffers keep their capacity between frames, so a steady UI allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace zarn {

class Texture;

struct UiVertex {
  float x, y;  // screen pixels
  float u, v;  // v = 0 is the bottom row of the texture
  Color32 color;
};

struct UiBatch {
  const Texture* texture;  // never null: solid colour uses Texture::White()
  uint32_t firstIndex;
  uint32_t indexCount;
};

class UiDrawList {
 public:
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiBatch> batches;
  int screenWidth = 0, screenHeight = 0;

  void Clear();
  /// Starts or continues the batch of `texture`.
  void SetTexture(const Texture* texture);
  /// Appends a vertex; returns its index.
  uint32_t AddVertex(Vec2 position, Vec2 uv, Color32 color);
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  /// Quad from corners in order lower-left, upper-left, upper-right, lower-right.
  void AddQuad(const Vec2 pos[4], const Vec2 uv[4], Color32 color);
  size_t QuadCount() const { return indices.size() / 6; }
};

/// Builds a graphic's geometry in its local space; the builder maps it to screen pixels.
class UiMeshBuilder {
 public:
  /// `clip`: screen rectangle (min x, min y, max x, max y) to cut to, or null.
  UiMeshBuilder(UiDrawList& list, const Mat4& localToScreen, float alpha, const Vec4* clip = nullptr)
      : _list(list), _m(localToScreen), _alpha(alpha), _clip(clip) {}
  void SetTexture(const Texture* texture) { _list.SetTexture(texture); }
  /// Axis-aligned quad in local units with a uv rectangle.
  void Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color);
  /// Convex polygon (a fan from point 0) with per-point uvs.
  void Polygon(const Vec2* points, const Vec2* uvs, int count, Color color);
  Color32 ToVertexColor(Color c) const;

 private:
  Vec2 Map(Vec2 p) const;
  UiDrawList& _list;
  const Mat4& _m;
  float _alpha;
  const Vec4* _clip;
};

}  // namespace zarn
