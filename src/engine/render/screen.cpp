#include "engine/render/screen.h"

namespace zarn {
namespace {
int gWidth = 540;
int gHeight = 960;
float gDpi = 160;
bool gSafeAreaSet = false;
ScreenRect gSafeArea;
}  // namespace

int Screen::Width() { return gWidth; }
int Screen::Height() { return gHeight; }
float Screen::Dpi() { return gDpi; }
ScreenRect Screen::SafeArea() {
  if (!gSafeAreaSet) return {0, 0, static_cast<float>(gWidth), static_cast<float>(gHeight)};
  return gSafeArea;
}
void Screen::SetSize(int width, int height) {
  gWidth = width > 0 ? width : 1;
  gHeight = height > 0 ? height : 1;
}
void Screen::SetDpi(float dpi) { gDpi = dpi > 0 ? dpi : 160; }
void Screen::SetSafeArea(ScreenRect area) {
  gSafeArea = area;
  gSafeAreaSet = true;
}

}  // namespace zarn
