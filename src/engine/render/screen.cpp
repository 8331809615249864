/*
 * Keeps one process-wide screen description and a copy of it per engine. The getters and setters
 * work on the current engine's copy through State(), so a change of the platform's screen has to
 * be written to both.
 */
#include "engine/render/screen.h"

#include "engine/core/engine.h"

namespace zarn {
namespace {
// The one window of the process; engines copy it when they first read their screen.
ScreenState gPlatform;

struct EngineScreen {
  ScreenState s = gPlatform;
};
ScreenState& State() { return Engine::Get().State<EngineScreen>().s; }
// Widths and heights below 1 become 1, so dividing by either cannot hit zero. A NaN density fails
// the comparison too and becomes 160.
ScreenState Sanitised(ScreenState s) {
  s.width = s.width > 0 ? s.width : 1;
  s.height = s.height > 0 ? s.height : 1;
  s.dpi = s.dpi > 0 ? s.dpi : 160;
  return s;
}
}  // namespace

int Screen::Width() { return State().width; }
int Screen::Height() { return State().height; }
float Screen::Dpi() { return State().dpi; }
ScreenRect Screen::SafeArea() {
  const ScreenState& s = State();
  if (!s.safeAreaSet) return {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  return s.safeArea;
}
void Screen::SetSize(int width, int height) {
  ScreenState& s = State();
  s.width = width;
  s.height = height;
  s = Sanitised(s);
}
void Screen::SetDpi(float dpi) {
  ScreenState& s = State();
  s.dpi = dpi;
  s = Sanitised(s);
}
void Screen::SetSafeArea(ScreenRect area) {
  ScreenState& s = State();
  s.safeArea = area;
  s.safeAreaSet = true;
}

void Screen::SetPlatformScreen(const ScreenState& screen) {
  gPlatform = Sanitised(screen);
  // An engine that has already taken its copy would miss the new values, so its whole state is
  // replaced, including a safe area set on it earlier.
  if (Engine::Current()) State() = gPlatform;
}
void Screen::ClearPlatformScreen() { gPlatform = ScreenState{}; }

}  // namespace zarn
