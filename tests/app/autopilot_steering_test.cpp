#include "app/autopilot_steering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zarn {
namespace {

// The scene's numbers: ball at X 0, hole window X +-0.45 and Z ball + [0.25, 2.3].
BotView Ball(float ballZ = 0, float holeX = 0, float holeZ = 0.6f) {
  BotView v;
  v.ballZ = ballZ;
  v.holeX = holeX;
  v.holeZ = holeZ;
  return v;
}

bool InsideWindow(const BotView& v, const BotTarget& t) {
  return std::abs(t.x) < v.maxX && t.z > v.ballZ + v.minZ && t.z < v.ballZ + v.maxZ;
}

TEST(AutopilotSteering, LaneHoldsWhatTheBallWouldTouch) {
  const BotView v = Ball(10);
  struct Case {
    BotObject o;
    bool threat;
  } cases[] = {
      {{0.0f, 10.5f}, true},                                   // dead ahead
      {{0.08f, 10.5f}, true},                                  // grazes: ball 0.06 + bit 0.025 + margin
      {{0.1f, 10.5f}, false},                                  // at rest just beside: it stays there
      {{0.1f, 10.5f, 0, -0.3f}, true},                         // moving just beside: it may drift in
      {{0.2f, 10.5f}, false},                                  // passes beside
      {{-0.2f, 10.5f}, false},         {{0.0f, 9.9f}, false},  // already behind the ball
      {{0.0f, 13.0f}, false},                                  // beyond the horizon
      {{0.2f, 10.5f, -0.5f, 0}, true},                         // rolls into the lane
      {{0.2f, 10.5f, 0.5f, 0}, false},                         // rolls away from it
      {{0.0f, 10.02f}, true},                                  // touching the ball's front
      {{0.0f, 13.0f, 0, -2.0f}, true},                         // far, but rolling at the ball
  };
  for (const Case& c : cases) EXPECT_EQ(InBallLane(v, c.o), c.threat) << c.o.x << ", " << c.o.z;
  BotView wide = v;
  wide.ballRadius = 0.2f;  // a log across the track
  EXPECT_TRUE(InBallLane(wide, {0.2f, 10.5f}));
}

// A bit on a sliding gate keeps its course: whether it reaches the lane is decided by where it is
// when the ball gets there, not half a second from now.
TEST(AutopilotSteering, RidersAreFollowedUntilTheBallReachesThem) {
  BotView v = Ball(10);
  v.ballSpeed = 0.8f;
  BotObject rider{0.3f, 11.0f, -0.15f, 0};  // the ball arrives in 1.25 s, the bit is at X 0.11 by then
  rider.rides = true;
  EXPECT_TRUE(InBallLane(v, rider));
  BotObject loose = rider;
  loose.rides = false;  // a loose bit slows down: only its next half second counts
  EXPECT_FALSE(InBallLane(v, loose));
  BotObject farOut = rider;
  farOut.x = 0.4f;  // the ball arrives in 3 s, when it would be in the lane: past 1.5 s no course is trusted
  farOut.z = 12.4f;
  EXPECT_FALSE(InBallLane(v, farOut));
  BotView unknownSpeed = v;
  unknownSpeed.ballSpeed = 0;
  EXPECT_FALSE(InBallLane(unknownSpeed, rider));
}

// A flipper's bar or a sliding gate rests beside the lane between moves; the next move brings it
// across, so its bits threaten wherever their sweep crosses the lane.
TEST(AutopilotSteering, BitsOnAMovingPartThreatenWhereverTheirSweepCrossesTheLane) {
  const BotView v = Ball(10);
  struct Case {
    BotObject o;
    bool threat;
  } cases[] = {
      // at rest beside the lane, its circle crosses it
      {{.x = 0.2f, .z = 11.0f, .turns = true, .pivotX = 0.0f, .pivotZ = 11.0f}, true},
      // a small circle well aside
      {{.x = 0.45f, .z = 11.0f, .turns = true, .pivotX = 0.35f, .pivotZ = 11.0f}, false},
      // the part is behind the ball
      {{.x = 0.2f, .z = 9.5f, .turns = true, .pivotX = 0.0f, .pivotZ = 9.5f}, false},
      // its pivot is behind, the bit swings ahead of the ball
      {{.x = 0.0f, .z = 10.3f, .turns = true, .pivotX = 0.0f, .pivotZ = 9.9f}, true},
      // at the far end, it slides back across
      {{.x = 0.25f, .z = 11.0f, .slides = true, .slideFromX = 0.25f, .slideToX = -0.09f}, true},
      // slides to and fro beside the lane
      {{.x = -0.2f, .z = 11.0f, .slides = true, .slideFromX = -0.3f, .slideToX = -0.15f}, false},
      // beyond the horizon
      {{.x = 0.25f, .z = 13.0f, .slides = true, .slideFromX = 0.25f, .slideToX = -0.09f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(InBallLane(v, c.o), c.threat) << c.o.x << ", " << c.o.z;
}

TEST(AutopilotSteering, TakesTheNearestThreatFirstFromJustBeyondIt) {
  const BotView v = Ball(10, 0.3f, 10.6f);
  // Closer to the hole but off the lane, then two threats: the nearer to the ball wins.
  const std::vector<BotObject> objects = {{0.35f, 10.6f}, {0.02f, 11.4f}, {-0.05f, 10.9f}};
  BotTarget t = ChooseTarget(v, objects);
  EXPECT_EQ(t.object, 2);
  EXPECT_NEAR(t.x, -0.05f, 1e-5f);
  EXPECT_GT(t.z, 10.9f);  // aimed past it, away from the ball
  EXPECT_LT(t.z, 11.0f);
}

TEST(AutopilotSteering, LeavesAThreatPastTheOpeningsReachForOneItCanStillTake) {
  // The window starts 0.25 ahead of the ball; the opening takes what lies up to 0.12 nearer.
  const BotView v = Ball(10, 0, 10.26f);
  const std::vector<BotObject> objects = {{0.05f, 10.1f}, {-0.05f, 10.15f}, {0.02f, 10.6f}};
  EXPECT_EQ(ChooseTarget(v, objects).object, 1) << "within reach, the nearest is taken";
  const std::vector<BotObject> lost = {{0.05f, 10.1f}, {0.02f, 10.6f}};
  EXPECT_EQ(ChooseTarget(v, lost).object, 1) << "one past reach is left for the next";
  const std::vector<BotObject> comingBack = {{0.05f, 10.1f, 0, 0.5f}, {0.02f, 10.6f}};
  EXPECT_EQ(ChooseTarget(v, comingBack).object, 0) << "one moving back into reach is still taken";
}

TEST(AutopilotSteering, GrazesRestingObjectsCloseAheadElseParksInTheLane) {
  const BotView v = Ball(4, -0.4f, 5.5f);  // the hole at X -0.4, 1.5 ahead of the ball
  struct Case {
    const char* name;
    std::vector<BotObject> objects;
    int grazed;  // -1: parks
  };
  const Case cases[] = {
      {"nothing", {}, -1},
      {"the resting one nearest the hole", {{0.4f, 4.6f}, {-0.35f, 5.0f}}, 1},
      {"closer to the ball than grazing goes", {{0.3f, 4.2f}}, -1},
      {"beyond how far it grazes", {{-0.35f, 5.7f}}, -1},
      {"a threat past the opening's reach keeps it in the lane", {{0.0f, 4.1f}, {-0.35f, 5.0f}}, -1},
      {"moving", {{-0.35f, 5.0f, 0.3f, 0}}, -1},
      {"riding a moving part", {{.x = -0.35f, .z = 5.0f, .rides = true}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BotTarget t = ChooseTarget(v, c.objects);
    EXPECT_EQ(t.object, c.grazed);
    EXPECT_TRUE(InsideWindow(v, t));
    if (c.grazed < 0) {
      EXPECT_NEAR(t.x, 0, 1e-5f);
      EXPECT_LT(t.z, 4 + 1.0f);  // close in front of the ball
    } else {
      EXPECT_NEAR(t.x, c.objects[c.grazed].x, 1e-5f);
    }
  }
}

TEST(AutopilotSteering, TargetsStayInsideTheSteeringWindow) {
  const BotView v = Ball(0);
  // A threat nearer the ball than the window allows, still within the opening's reach from its
  // edge, and one sliding in from the side.
  for (const BotObject& o : {BotObject{0.0f, 0.2f}, BotObject{0.3f, 0.2f, -1.0f, 0}}) {
    const std::vector<BotObject> objects = {o};
    BotTarget t = ChooseTarget(v, objects);
    EXPECT_EQ(t.object, 0);
    EXPECT_TRUE(InsideWindow(v, t)) << t.x << ", " << t.z;
  }
  BotView bonus = v;
  bonus.bonus = true;
  const std::vector<BotObject> wallGem = {{0.58f, 1.0f, 0, 0, 0.03f, true}};
  BotTarget t = ChooseTarget(bonus, wallGem);
  EXPECT_EQ(t.object, 0);
  EXPECT_TRUE(InsideWindow(bonus, t));
}

TEST(AutopilotSteering, BonusLevelsCollectWhatLeavesReachSoonest) {
  BotView v = Ball(0, 0, 0.6f);
  v.bonus = true;
  // Anywhere across the track counts; the one about to fall behind the window goes first, and one
  // already out of the pull's reach behind it is given up.
  const std::vector<BotObject> objects = {
      {0.3f, 1.5f, 0, 0, 0.03f, true}, {-0.3f, 0.4f, 0, 0, 0.03f, true}, {0.0f, -0.2f, 0, 0, 0.03f, true}};
  BotTarget t = ChooseTarget(v, objects);
  EXPECT_EQ(t.object, 1);
  EXPECT_NEAR(t.x, -0.3f, 1e-5f);
}

TEST(AutopilotSteering, StepsAreCappedAndSlowDownOnArrival) {
  const BotView v = Ball(0, 0, 0.6f);
  BotTuning tuning;
  tuning.holeSpeed = 3;
  tuning.arriveRate = 6;
  const float dt = 1.0f / 60;
  float dx, dz;
  // Far: full speed, straight at the target.
  StepToward(v, {0.3f, 1.0f, 0}, dt, dx, dz, tuning);
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 3 * dt, 1e-5f);
  EXPECT_NEAR(dx / dz, 0.3f / 0.4f, 1e-4f);
  // Near: a share of the gap, so it never overshoots.
  StepToward(v, {0.03f, 0.64f, 0}, dt, dx, dz, tuning);
  EXPECT_NEAR(dx, 0.03f * 6 * dt, 1e-6f);
  EXPECT_NEAR(dz, 0.04f * 6 * dt, 1e-6f);
  // A long frame closes the gap at most.
  StepToward(v, {0.01f, 0.6f, 0}, 1, dx, dz, tuning);
  EXPECT_NEAR(dx, 0.01f, 1e-6f);
  EXPECT_NEAR(dz, 0, 1e-6f);
}

TEST(AutopilotSteering, RidersGetTheirVelocityFromTheirTravelBetweenLooks) {
  BotRideTracker rides;
  const int bar = 0, bit = 0, fresh = 0;
  const float dt = 0.5f;
  rides.BeginLook();
  BotRide first = rides.Track(&bar, 0.2f, 1.0f, dt);
  rides.Track(&bit, 0.0f, 2.0f, dt);
  EXPECT_EQ(first.vx, 0);  // first seen: at rest
  EXPECT_EQ(first.vz, 0);
  rides.BeginLook();
  const struct {
    const void* key;
    float x, z, vx, vz;
  } cases[] = {
      {&bar, 0.1f, 1.05f, -0.2f, 0.1f},                 // swept across the lane
      {&bit, 0.0f, 4.0f, 0, BotRideTracker::MaxSpeed},  // a jump no piece makes: a new object, capped
      {&fresh, 0.3f, 1.0f, 0, 0},                       // not in the last look
  };
  for (const auto& c : cases) {
    const BotRide r = rides.Track(c.key, c.x, c.z, dt);
    EXPECT_NEAR(r.vx, c.vx, 1e-5f) << c.x;
    EXPECT_NEAR(r.vz, c.vz, 1e-5f) << c.x;
  }
  // Only the last look counts: one skipped look and the object starts at rest again.
  rides.BeginLook();
  rides.BeginLook();
  EXPECT_EQ(rides.Track(&bar, 0.5f, 1.0f, dt).vx, 0);
}

}  // namespace
}  // namespace zarn
