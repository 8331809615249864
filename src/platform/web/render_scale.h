// How many drawn pixels the browser build gives each CSS pixel. A DPR-3 phone filling its screen at
// full density draws nine times the pixels of DPR 1 and cannot hold 60 frames a second on them, so
// the scale starts at most at kMaxScale, steps down while frames run long and steps back up once
// they have been quick for a while. Portable (the desktop tests cover it); the web platform feeds it.
#pragma once

namespace zarn {

class RenderScale {
 public:
  static constexpr float kMaxScale = 2;
  static constexpr float kStep = 0.25f;
  static constexpr int kWindow = 30;               ///< frames averaged per decision, or fewer making
  static constexpr double kWindowMs = 500;         ///< this much time (slow frames are judged soon)
  static constexpr double kSlowMs = 20;            ///< a window slower than this (under 50 FPS) lowers it
  static constexpr double kQuickMs = 17.5;         ///< windows quicker than this (60 FPS) may raise it
  static constexpr int kQuickWindowsToRaise = 10;  ///< 5 s at 60 FPS: no see-saw at the threshold

  /// The device's pixel ratio: the scale never exceeds it (nor kMaxScale) and never falls below
  /// min(1, ratio). A changed ratio starts again from the top.
  void SetDeviceRatio(float ratio);
  float Scale() const { return _scale; }
  /// One frame's interval (ms between animation frames); true when the scale changed, after which the
  /// next window is not judged (the resize itself costs a frame).
  bool AddFrame(double intervalMs);

 private:
  float Ceiling() const;
  float Floor() const;

  float _ratio = 1;
  float _scale = 1;
  double _windowMs = 0;
  int _frames = 0;
  int _quickWindows = 0;
  bool _settling = false;
  bool _started = false;
};

}  // namespace zarn
