/*
 * Checks easing functions and keyframe curves as pure calculations, with no engine running. Eases
 * are reached by casting loop indices to the enum, so the sweeps depend on its numbering, while a
 * table of hand-worked values pins individual formulas. Further checks compare related eases with
 * each other, follow the optional shape parameters and convert eases to names and back. Curves are
 * sampled inside, between and outside their keys.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/tween/animation_curve.h"

namespace zarn {
namespace {

// The loops walk the enum by number, so they need the standard eases to run from 0 without gaps.
Ease EaseAt(int i) { return static_cast<Ease>(i); }

TEST(Ease, EveryStandardEaseIsExactAtBothEndsAndClampsOutside) {
  for (int i = 0; i < kStandardEaseCount; ++i) {
    SCOPED_TRACE(EaseName(EaseAt(i)));
    EXPECT_EQ(EaseValue(EaseAt(i), 0), 0.0f);
    EXPECT_EQ(EaseValue(EaseAt(i), 1), 1.0f);
    EXPECT_EQ(EaseValue(EaseAt(i), -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(EaseAt(i), 1.5f), 1.0f);
    // Parameters change the swing, never the ends.
    EXPECT_EQ(EaseValue(EaseAt(i), 0, 3, 0.7f), 0.0f);
    EXPECT_EQ(EaseValue(EaseAt(i), 1, 3, 0.7f), 1.0f);
  }
}

struct MidPoint {
  Ease ease;
  float t;
  double expected;
};

class EaseMidPoints : public ::testing::TestWithParam<MidPoint> {};

TEST_P(EaseMidPoints, MatchTheClosedForm) {
  const MidPoint& p = GetParam();
  EXPECT_NEAR(EaseValue(p.ease, p.t), p.expected, 1e-5) << EaseName(p.ease) << " at " << p.t;
}

// Overshoot constant for the InBack row below: (kC1 + 1) t^3 - kC1 t^2 at t = 0.5 gives about
// -0.0877, a dip below 0.
const double kC1 = 1.70158;
// Inputs past 0.5 exercise the second half of an InOut ease: InOutQuint at 0.75 is 1 - 16 * 0.25^5
// = 1 - 1/64.
INSTANTIATE_TEST_SUITE_P(
    Known, EaseMidPoints,
    ::testing::Values(MidPoint{Ease::Linear, 0.3f, 0.3}, MidPoint{Ease::InSine, 0.5f, 1 - std::cos(M_PI / 4)},
                      MidPoint{Ease::OutSine, 0.5f, std::sin(M_PI / 4)}, MidPoint{Ease::InQuad, 0.5f, 0.25},
                      MidPoint{Ease::OutQuad, 0.5f, 0.75},
                      MidPoint{Ease::InOutCubic, 0.25f, 4 * 0.25 * 0.25 * 0.25},
                      MidPoint{Ease::OutQuart, 0.5f, 1 - 0.0625},
                      MidPoint{Ease::InOutQuint, 0.75f, 1 - 1.0 / 64}, MidPoint{Ease::InExpo, 0.5f, 1.0 / 32},
                      MidPoint{Ease::OutCirc, 0.5f, std::sqrt(0.75)},
                      MidPoint{Ease::InBack, 0.5f, (kC1 + 1) / 8 - kC1 / 4},
                      // 0.5 lies on the second arc: 7.5625 (0.5 - 1.5 / 2.75)^2 + 0.75
                      MidPoint{Ease::OutBounce, 0.5f, 0.765625}, MidPoint{Ease::InBounce, 0.5f, 0.234375},
                      // 2^-5 sin((0.5 - 0.075) 2 pi / 0.3) + 1 = 2^-5 sin(150 deg) + 1
                      MidPoint{Ease::OutElastic, 0.5f, 1 + 1.0 / 64}));

TEST(Ease, InOutEasesArePointSymmetricAndOutMirrorsIn) {
  // Families laid out In, Out, InOut from InSine on.
  for (int in = static_cast<int>(Ease::InSine); in < kStandardEaseCount; in += 3) {
    SCOPED_TRACE(EaseName(EaseAt(in)));
    for (float t : {0.1f, 0.3f, 0.45f, 0.7f, 0.9f}) {
      // Out is In turned by half a circle: for the quadratic pair at t = 0.3, 1 - 0.7^2 = 0.51.
      EXPECT_NEAR(EaseValue(EaseAt(in + 1), t), 1 - EaseValue(EaseAt(in), 1 - t), 1e-5) << t;
      EXPECT_NEAR(EaseValue(EaseAt(in + 2), t) + EaseValue(EaseAt(in + 2), 1 - t), 1, 1e-5) << t;
    }
  }
}

TEST(Ease, BackAndElasticParametersShapeTheSwing) {
  // A larger overshoot dips further below 0 before the rise.
  EXPECT_LT(EaseValue(Ease::InBack, 0.3f, 4, 0), EaseValue(Ease::InBack, 0.3f));
  // A larger amplitude overshoots further past 1.
  float plain = EaseValue(Ease::OutElastic, 0.1f);
  float strong = EaseValue(Ease::OutElastic, 0.1f, 2, 0);
  EXPECT_GT(strong, plain);
  EXPECT_GT(plain, 1.0f);
}

TEST(Ease, NamesRoundTrip) {
  // The bound is inclusive on purpose: the enum value just after the standard eases must have a
  // name that parses back too.
  for (int i = 0; i <= kStandardEaseCount; ++i) {
    Ease parsed = Ease::Linear;
    ASSERT_TRUE(ParseEase(EaseName(EaseAt(i)), parsed)) << i;
    EXPECT_EQ(parsed, EaseAt(i));
  }
  // Starts from a value other than the enum's first, so a failed parse that reset its output would
  // show.
  Ease untouched = Ease::OutBack;
  EXPECT_FALSE(ParseEase("OutWobble", untouched));
  EXPECT_EQ(untouched, Ease::OutBack);
}

TEST(AnimationCurve, HermiteSegmentsHoldTheEndsAndStepOnInfiniteTangents) {
  AnimationCurve flat = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(flat.Evaluate(0.25f), 0.15625f);  // smoothstep
  EXPECT_FLOAT_EQ(flat.Evaluate(-1), 0);
  EXPECT_FLOAT_EQ(flat.Evaluate(2), 1);

  AnimationCurve line = AnimationCurve::Linear(1, 2, 3, 6);
  // Three quarters of the way from key (1, 2) to key (3, 6): 2 + 0.75 * 4 = 5.
  EXPECT_FLOAT_EQ(line.Evaluate(2.5f), 5);

  const float inf = std::numeric_limits<float>::infinity();
  // Keys given out of order; the middle key steps.
  AnimationCurve stepped({{2, 4, 0, 0}, {0, 0, 0, inf}, {1, 3, 0, 0}});
  // The infinite tangent on the key at 0 holds its value until the next key's time, where the
  // curve jumps to 3.
  EXPECT_FLOAT_EQ(stepped.Evaluate(0.9f), 0);
  EXPECT_FLOAT_EQ(stepped.Evaluate(1), 3);
  // Flat tangents between (1, 3) and (2, 4) put the halfway value at 3.5.
  EXPECT_FLOAT_EQ(stepped.Evaluate(1.5f), 3.5f);
  EXPECT_FLOAT_EQ(stepped.Length(), 2);
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.5f), 0);
}

}  // namespace
}  // namespace zarn
