// The screen the game draws to: size in pixels, density and the safe area. The platform sets these
// when the window (or the offscreen target) is created or resized; everything else only reads them.
// Screen coordinates are pixels with the origin at the bottom-left corner, y up.
#pragma once

namespace zarn {

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
};

class Screen {
 public:
  static int Width();
  static int Height();
  /// Dots per inch; 160 when the platform cannot tell.
  static float Dpi();
  /// The part of the screen not covered by notches or system bars; the whole screen by default.
  static ScreenRect SafeArea();

  // Platform side.
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);
  static void SetSafeArea(ScreenRect area);
};

}  // namespace zarn
