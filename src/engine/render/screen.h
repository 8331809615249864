// The screen the game draws to: size in pixels, density and the safe area. The platform sets these
// when the window (or the offscreen target) is created or resized; everything else only reads them.
// Screen coordinates are pixels with the origin at the bottom-left corner, y up. The figures belong
// to the current engine; a new engine starts from the platform's window (the defaults below while
// no platform is open) and a test can size its engine's screen without touching any other.
#pragma once

namespace zarn {

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
};

struct ScreenState {
  int width = 540;
  int height = 960;
  float dpi = 160;
  bool safeAreaSet = false;
  ScreenRect safeArea;
};

class Screen {
 public:
  static int Width();
  static int Height();
  /// Dots per inch; 160 when the platform cannot tell.
  static float Dpi();
  /// The part of the screen not covered by notches or system bars; the whole screen by default.
  static ScreenRect SafeArea();

  // Platform side: the current engine's screen.
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);
  static void SetSafeArea(ScreenRect area);

  /// The platform's window or offscreen target, which engines start from; also applied to the
  /// current engine, if any.
  static void SetPlatformScreen(const ScreenState& screen);
  /// The window has gone: engines made from now on start from the defaults.
  static void ClearPlatformScreen();
};

}  // namespace zarn
