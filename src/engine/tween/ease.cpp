/*
 * Turns a tween's linear progress into eased progress. EaseValue settles Custom and both ends
 * itself, so Raw evaluates its formulas only strictly between 0 and 1. EaseName and ParseEase
 * share one table indexed by the enum's value, so the table and the enum must keep the same order.
 */
#include "engine/tween/ease.h"

#include <cmath>
#include <iterator>

#include "engine/core/math.h"

namespace zarn {
namespace {

constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;

// Four parabolas with the same curvature, each moved to the middle of its arc and raised so that
// neighbours meet. Since n is d squared, the first reaches 1 at t = 1 / d; there the second has t
// = -0.5 / d and gives 0.25 + 0.75, also 1. The later arcs dip less and less, to 0.75, 0.9375 and
// 0.984375.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Elastic with amplitude a and period p (Penner's form): `s` shifts the sine so that it starts at 0.
float ElasticShift(float a, float p) { return a <= 1 ? p / 4 : p / kTwoPi * std::asin(1 / a); }

// A sine wave under a growing exponential. After the shift t ends at 0, where the power is 1 and
// the sine is -1 / a, so the result lands on 1.
float InElastic(float t, float a, float p) {
  // Below 1 the wave could not reach the end value, and 1 / a would lie outside the domain of
  // asin.
  a = std::max(a, 1.0f);
  float s = ElasticShift(a, p);
  t -= 1;
  return -(a * std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / p));
}

// The mirror of InElastic: the wave starts at -1, which the added 1 lifts to 0, and then dies away
// around 1.
float OutElastic(float t, float a, float p) {
  a = std::max(a, 1.0f);
  float s = ElasticShift(a, p);
  return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
}

float InOutElastic(float t, float a, float p) {
  a = std::max(a, 1.0f);
  float s = ElasticShift(a, p);
  // Progress now runs from -1 to 1, and each half is drawn at half height. Both branches give 0.5
  // at t = 0, so the halves join without a jump.
  t = t * 2 - 1;
  if (t < 0) return -0.5f * a * std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / p);
  return 0.5f * a * std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
}

// k is Back's overshoot or Elastic's amplitude and p is Elastic's period; the other eases ignore
// both.
float Raw(Ease e, float t, float k, float p) {
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine:
      return std::sin(t * kHalfPi);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      // The InOut power eases squeeze the In curve into the first half and its mirror image into
      // the second: here 0.25 gives 0.125 and 0.75 gives 0.875.
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart:
      return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart:
      return t < 0.5f ? 8 * std::pow(t, 4.0f) : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InQuint:
      return std::pow(t, 5.0f);
    case Ease::OutQuint:
      return 1 - std::pow(1 - t, 5.0f);
    case Ease::InOutQuint:
      return t < 0.5f ? 16 * std::pow(t, 5.0f) : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
    case Ease::InExpo:
      return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::InBack:
      // The result is negative until t = k / (k + 1), about 0.63 for the default overshoot, and
      // its lowest value is then about -0.1. The coefficients add up to 1, so it still ends at 1.
      return (k + 1) * t * t * t - k * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (k + 1) * u * u * u + k * u * u;
    }
    case Ease::InOutBack: {
      // Each half is drawn at half height, which would make the dip shallower than InBack's. The
      // larger factor brings it back to about 0.1 for the default overshoot.
      float c = k * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::InElastic:
      return InElastic(t, k, p > 0 ? p : 0.3f);
    case Ease::OutElastic:
      return OutElastic(t, k, p > 0 ? p : 0.3f);
    case Ease::InOutElastic:
      return InOutElastic(t, k, p > 0 ? p : 0.45f);
    case Ease::InBounce:
      // Bounce is written once, in its Out form; In is that curve turned round in both time and
      // value, and InOut joins the two at 0.5.
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    // EaseValue returns before calling Raw for Custom; the case is here so that the switch covers
    // the whole enum.
    case Ease::Custom:
      return t;
  }
  return t;
}

constexpr const char* kNames[] = {
    "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce", "Custom"};
// The extra one is Custom. This catches a missing name but not two names in the wrong order.
static_assert(std::size(kNames) == kStandardEaseCount + 1);

}  // namespace

float EaseValue(Ease ease, float t) { return EaseValue(ease, t, DefaultEaseParam(ease), 0); }

// A NaN progress gives 0, because the lower test asks whether t is not above 0. Custom returns
// ahead of both end tests, so its t is not clamped.
float EaseValue(Ease ease, float t, float overshootOrAmplitude, float period) {
  if (ease == Ease::Custom) return t;
  // Exact ends: Expo, Elastic and Bounce only approach them.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return Raw(ease, t, overshootOrAmplitude, period);
}

const char* EaseName(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < std::size(kNames) ? kNames[i] : "?";
}

bool ParseEase(std::string_view name, Ease& out) {
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (name == kNames[i]) {
      out = static_cast<Ease>(i);
      return true;
    }
  }
  return false;
}

}  // namespace zarn
