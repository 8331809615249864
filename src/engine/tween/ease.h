// Eases map a tween's linear progress t in [0, 1] to its eased progress. Every standard ease gives
// exactly 0 at t <= 0 and exactly 1 at t >= 1, whatever rounding its formula would do; Back and
// Elastic leave [0, 1] in between. Scene data stores an Ease as its integer value: keep the order.
#pragma once

#include <cstdint>
#include <string_view>

namespace zarn {

enum class Ease : uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
  Custom,  ///< an animation curve or a function, given to Tween::SetEase
};

constexpr int kStandardEaseCount = static_cast<int>(Ease::Custom);
constexpr float kDefaultBackOvershoot = 1.70158f;

/// Back's overshoot for Back eases, 1 (the amplitude) for Elastic, unused by the others.
constexpr float DefaultEaseParam(Ease e) {
  return (e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack) ? kDefaultBackOvershoot : 1.0f;
}

/// Eased progress with the ease's default parameters. Custom gives t unchanged.
float EaseValue(Ease ease, float t);
/// `overshootOrAmplitude`: Back's overshoot, or Elastic's amplitude (below 1 counts as 1);
/// `period`: Elastic's period, <= 0 for the default (0.3, or 0.45 for InOutElastic).
float EaseValue(Ease ease, float t, float overshootOrAmplitude, float period);

/// "OutQuad" and so on; "?" for a value outside the enum.
const char* EaseName(Ease ease);
/// Parses an EaseName; false (and `out` untouched) when the name is unknown.
bool ParseEase(std::string_view name, Ease& out);

}  // namespace zarn
