/*
 * Maps the usable screen rectangle to anchor fractions and applies them to the RectTransform on
 * the same node. Area picks the simulated or the platform rectangle in pixels, SafeAreaAnchors
 * divides it by the screen size, and Apply stores the result when it differs.
 */
#include "engine/ui/safe_area.h"

#include <charconv>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/rect_transform.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SafeAreaFitter);

void SafeAreaAnchors(ScreenRect area, float width, float height, Vec2& anchorMin, Vec2& anchorMax) {
  // A screen without size would mean dividing by zero, so the anchors cover everything instead.
  if (width <= 0 || height <= 0) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    return;
  }
  // On a screen 1000 high, an area with y 40 and height 900 gives anchors 0.04 and 0.94.
  anchorMin = {Clamp01(area.x / width), Clamp01(area.y / height)};
  anchorMax = {Clamp01((area.x + area.width) / width), Clamp01((area.y + area.height) / height)};
}

ScreenRect ScaleNormalizedRect(Vec4 n, float width, float height) {
  return {n.x * width, n.y * height, n.z * width, n.w * height};
}

bool ParseNormalizedRect(std::string_view text, Vec4& out) {
  if (text == "notch") {
    out = kSimulatedNotch;
    return true;
  }
  float v[4];
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 4; ++i) {
    auto r = std::from_chars(p, end, v[i]);
    if (r.ec != std::errc() || v[i] < 0 || v[i] > 1) return false;
    p = r.ptr;
    if (i < 3) {
      if (p == end || *p != ',') return false;
      ++p;
    }
  }
  // The small slack allows for float rounding when a position and size add up to 1.
  if (p != end || v[0] + v[2] > 1.0001f || v[1] + v[3] > 1.0001f) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

ScreenRect SafeAreaFitter::Area() const {
  float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  return Simulate ? ScaleNormalizedRect(SimulatedArea, w, h) : Screen::SafeArea();
}

void SafeAreaFitter::Apply() {
  auto* rt = GetNode().GetComponent<RectTransform>();
  if (!rt) return;
  Vec2 mn, mx;
  SafeAreaAnchors(Area(), static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()), mn, mx);
  // This only stores the anchors; the node moves when layout is next applied.
  if (rt->AnchorMin() != mn || rt->AnchorMax() != mx) rt->SetAnchors(mn, mx);
}

void SafeAreaFitter::VisitFields(FieldVisitor& v) {
  Visit(v, "Simulate", Simulate);
  Visit(v, "SimulatedArea", SimulatedArea);
}

}  // namespace zarn
