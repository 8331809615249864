// The safe area: the part of the screen that notches and system bars leave free. SafeAreaFitter
// sets its node's anchors to that rectangle (as fractions of the screen), so a full-screen panel
// under it keeps its content clear. On desktop a notch can be simulated: a normalised rectangle
// (x, y, width, height) stands in for the platform's.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/screen.h"

namespace zarn {

/// A phone with a notch and a home bar, as a normalised rectangle.
constexpr Vec4 kSimulatedNotch{0, 0.04187192f, 1, 0.90394092f};

/// Anchors (min, max) that cover `area` of a screen of `width` x `height` pixels.
void SafeAreaAnchors(ScreenRect area, float width, float height, Vec2& anchorMin, Vec2& anchorMax);
/// A normalised rectangle scaled to a screen.
ScreenRect ScaleNormalizedRect(Vec4 normalized, float width, float height);
/// Reads "x,y,w,h" (fractions of the screen) or "notch"; false on anything else.
bool ParseNormalizedRect(std::string_view text, Vec4& out);

class SafeAreaFitter : public Component {
  ZARN_COMPONENT(SafeAreaFitter)
 public:
  bool Simulate = false;  ///< use SimulatedArea instead of the platform's rectangle
  Vec4 SimulatedArea = kSimulatedNotch;

  /// The rectangle in use now, in screen pixels.
  ScreenRect Area() const;
  void Apply();
  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }  // follows resizes and rotations
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace zarn
