/*
 * Turns an image into textured geometry: one quad, nine quads for a sliced sprite, or a polygon
 * for a radial fill. Populate picks the rectangle, texture and UV range, then hands over to the
 * sliced or radial helper or emits the quad itself. Positions and UVs are always cut by the same
 * fraction, so a partial fill crops the sprite instead of squeezing it.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/render/texture.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_assets.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Image);

void Image::Awake() {
  // A sprite assigned before Awake is kept; the stored names are used only when there is none.
  if (!_sprite && !_atlasPath.empty() && !_spriteName.empty())
    _sprite = UiAssets::GetSprite(_atlasPath, _spriteName);
}

void Image::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  Visit(v, "Atlas", _atlasPath);
  Visit(v, "Sprite", _spriteName);
  Visit(v, "Type", Type);
  Visit(v, "FillMethod", Method);
  Visit(v, "FillOrigin", FillOrigin);
  Visit(v, "FillClockwise", FillClockwise);
  Visit(v, "FillAmount", _fillAmount);
  Visit(v, "PreserveAspect", PreserveAspect);
  // Loaded data bypasses SetFillAmount, so the clamp is repeated here. With either name empty, the
  // current sprite stays.
  if (v.Reading()) {
    _fillAmount = Clamp01(_fillAmount);
    if (!_atlasPath.empty() && !_spriteName.empty()) _sprite = UiAssets::GetSprite(_atlasPath, _spriteName);
  }
}

void Image::Populate(UiMeshBuilder& b) {
  RectTransform* rt = Rect();
  if (!rt) return;
  UiRect r = rt->Rect();
  Vec2 min = r.Min(), max = r.Max();
  const Texture* tex =
      _sprite && _sprite->GetTexture() ? _sprite->GetTexture().get() : Texture::White().get();
  Vec2 uvMin = _sprite ? _sprite->UvMin() : Vec2{0, 0};
  Vec2 uvMax = _sprite ? _sprite->UvMax() : Vec2{1, 1};
  Color c = DrawColor();
  b.SetTexture(tex);

  // Shrinks the longer side about the centre: a square sprite in a 200 x 100 rectangle is drawn
  // 100 x 100. The height checks keep both divisions defined.
  if (PreserveAspect && _sprite && _sprite->Height() > 0 && r.height > 0 && Type != ImageType::Sliced) {
    float aspect = _sprite->Width() / _sprite->Height();
    Vec2 center = r.Center();
    float w = r.width, h = r.height;
    if (w / h > aspect)
      w = h * aspect;
    else
      h = w / aspect;
    min = {center.x - w * 0.5f, center.y - h * 0.5f};
    max = {center.x + w * 0.5f, center.y + h * 0.5f};
  }

  if (Type == ImageType::Sliced && _sprite) {
    PopulateSliced(b, min, max, uvMin, uvMax, c);
    return;
  }
  // A full fill is drawn as a plain quad, so the radial code below only gets amounts strictly
  // between 0 and 1.
  if (Type != ImageType::Filled || _fillAmount >= 1) {
    b.Quad(min, max, uvMin, uvMax, c);
    return;
  }
  if (_fillAmount <= 0) return;
  if (Method == FillMethod::Radial360) {
    PopulateRadial(b, min, max, uvMin, uvMax, c);
    return;
  }
  int axis = Method == FillMethod::Horizontal ? 0 : 1;
  float f = _fillAmount;
  Vec2 qMin = min, qMax = max, tMin = uvMin, tMax = uvMax;
  // The references let one piece of code trim either axis. From 0 to 200 with f = 0.25, origin 0
  // keeps 0 to 50 and any other origin keeps 150 to 200.
  auto& lo = axis == 0 ? qMin.x : qMin.y;
  auto& hi = axis == 0 ? qMax.x : qMax.y;
  auto& tlo = axis == 0 ? tMin.x : tMin.y;
  auto& thi = axis == 0 ? tMax.x : tMax.y;
  if (FillOrigin == 0) {
    hi = lo + (hi - lo) * f;
    thi = tlo + (thi - tlo) * f;
  } else {
    lo = hi - (hi - lo) * f;
    tlo = thi - (thi - tlo) * f;
  }
  b.Quad(qMin, qMax, tMin, tMax, c);
}

void Image::PopulateSliced(UiMeshBuilder& b, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c) {
  Vec4 border = _sprite->Border();  // l, b, r, t in pixels; one pixel per canvas unit
  float w = max.x - min.x, h = max.y - min.y;
  // Borders shrink evenly when the rectangle is smaller than both borders together.
  float sx = border.x + border.z > w && border.x + border.z > 0 ? w / (border.x + border.z) : 1;
  // With borders of 30 + 30 in a height of 40 the scale is 2/3, so each border becomes 20 and the
  // middle row vanishes. The UV cuts below stay unscaled, so the whole border art is squeezed in.
  float sy = border.y + border.w > h && border.y + border.w > 0 ? h / (border.y + border.w) : 1;
  float xs[4] = {min.x, min.x + border.x * sx, max.x - border.z * sx, max.x};
  float ys[4] = {min.y, min.y + border.y * sy, max.y - border.w * sy, max.y};
  float tw = _sprite->Width() > 0 ? (uvMax.x - uvMin.x) / _sprite->Width() : 0;
  float th = _sprite->Height() > 0 ? (uvMax.y - uvMin.y) / _sprite->Height() : 0;
  float us[4] = {uvMin.x, uvMin.x + border.x * tw, uvMax.x - border.z * tw, uvMax.x};
  float vs[4] = {uvMin.y, uvMin.y + border.y * th, uvMax.y - border.w * th, uvMax.y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
        b.Quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
}

void Image::PopulateRadial(UiMeshBuilder& b, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c) {
  constexpr float kTwoPi = 2 * kPi;
  Vec2 center{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
  float hw = (max.x - min.x) * 0.5f, hh = (max.y - min.y) * 0.5f;
  if (hw <= 0 || hh <= 0) return;
  static constexpr float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
  float start = kStart[std::clamp(FillOrigin, 0, 3)];
  float sweep = _fillAmount * kTwoPi;
  float dir = FillClockwise ? -1.0f : 1.0f;  // clockwise turns toward smaller math angles

  // Casts a ray from the centre and stops at the nearer side; the huge fallback rules out sides
  // the ray runs parallel to.
  auto boundary = [&](float angle) {
    float dx = std::cos(angle), dy = std::sin(angle);
    float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f,
                       std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
    return Vec2{center.x + dx * t, center.y + dy * t};
  };
  // Sweep positions of the four corners, so the polygon follows the rectangle's outline.
  float cornerAt[4];
  Vec2 corners[4] = {{max.x, max.y}, {min.x, max.y}, {min.x, min.y}, {max.x, min.y}};
  for (int i = 0; i < 4; ++i) {
    float a = std::atan2(corners[i].y - center.y, corners[i].x - center.x);
    // Measures how far the sweep turns before reaching this corner. fmod keeps the sign of its
    // input, so negative results are moved up by a full turn into 0 to 2 pi.
    float s = std::fmod(dir * (a - start), kTwoPi);
    cornerAt[i] = s < 0 ? s + kTwoPi : s;
  }
  int order[4] = {0, 1, 2, 3};
  std::sort(order, order + 4, [&](int a, int bb) { return cornerAt[a] < cornerAt[bb]; });

  // Centre, two boundary points and at most four corners make seven points. On a square, a quarter
  // clockwise from the bottom gives the centre, bottom middle, lower-left corner and left middle.
  Vec2 pts[8];
  int n = 0;
  // The centre comes first, so a fan from the first point covers the shape even beyond half a
  // turn, where the outline is concave.
  pts[n++] = center;
  pts[n++] = boundary(start);
  for (int k = 0; k < 4; ++k)
    if (cornerAt[order[k]] > 1e-6f && cornerAt[order[k]] < sweep) pts[n++] = corners[order[k]];
  pts[n++] = boundary(start + dir * sweep);
  Vec2 uvs[8];
  for (int i = 0; i < n; ++i) {
    float u = (pts[i].x - min.x) / (max.x - min.x), v = (pts[i].y - min.y) / (max.y - min.y);
    uvs[i] = {uvMin.x + (uvMax.x - uvMin.x) * u, uvMin.y + (uvMax.y - uvMin.y) * v};
  }
  b.Polygon(pts, uvs, n, c);
}

}  // namespace zarn
