#include "platform/web/render_scale.h"

#include <algorithm>

namespace zarn {

float RenderScale::Ceiling() const { return std::min(_ratio, kMaxScale); }
float RenderScale::Floor() const { return std::min(_ratio, 1.0f); }

void RenderScale::SetDeviceRatio(float ratio) {
  if (!(ratio > 0)) ratio = 1;
  // The same device keeps what its frames taught; a new ratio (the window moved to another screen,
  // the page zoomed) starts again from its ceiling.
  if (ratio == _ratio && _started) return;
  _ratio = ratio;
  _scale = Ceiling();
  _started = true;
}

bool RenderScale::AddFrame(double intervalMs) {
  // A frame after a hidden tab or a pause says nothing about drawing.
  _windowMs += std::min(intervalMs, 100.0);
  if (++_frames < kWindow && _windowMs < kWindowMs) return false;
  const double mean = _windowMs / _frames;
  _windowMs = 0;
  _frames = 0;
  if (_settling) {
    _settling = false;
    return false;
  }
  float next = _scale;
  if (mean > kSlowMs) {
    _quickWindows = 0;
    next = std::max(Floor(), _scale - kStep);
  } else if (mean < kQuickMs && _scale < Ceiling()) {
    if (++_quickWindows >= kQuickWindowsToRaise) {
      _quickWindows = 0;
      next = std::min(Ceiling(), _scale + kStep);
    }
  } else {
    _quickWindows = 0;
  }
  if (next == _scale) return false;
  _scale = next;
  _settling = true;
  return true;
}

}  // namespace zarn
