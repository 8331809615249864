#include "app/autopilot_steering.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zarn {

namespace {

// Slower than this (units a second) on both axes, an object is at rest.
constexpr float kStill = 0.05f;

BotTarget Clamped(const BotView& v, float x, float z, int object, const BotTuning& t) {
  const float xLimit = std::max(0.0f, v.maxX - t.edgeInset);
  const float zLow = v.ballZ + v.minZ + t.edgeInset;
  const float zHigh = std::max(zLow, v.ballZ + v.maxZ - t.edgeInset);
  return {std::clamp(x, -xLimit, xLimit), std::clamp(z, zLow, zHigh), object};
}

}  // namespace

bool InBallLane(const BotView& v, const BotObject& o, const BotTuning& t) {
  const bool still = !o.rolls && std::abs(o.vx) < kStill && std::abs(o.vz) < kStill;
  const float halfLane =
      v.ballRadius + o.radius + (still ? t.stillMargin : t.laneMargin) + (o.rolls ? t.rollMargin : 0.0f);
  if (o.turns) {
    // Wherever the part stands now, a turn can bring the bit round to any point of its circle.
    const float r = std::hypot(o.x - o.pivotX, o.z - o.pivotZ);
    return std::abs(o.pivotX - v.ballX) < r + halfLane && o.pivotZ + r > v.ballZ - t.behindBall &&
           o.pivotZ - r < v.ballZ + t.horizon;
  }
  if (o.slides) {
    const bool crosses = std::min(o.slideFromX, o.slideToX) - v.ballX < halfLane &&
                         std::max(o.slideFromX, o.slideToX) - v.ballX > -halfLane;
    return crosses && o.z > v.ballZ - t.behindBall && o.z < v.ballZ + t.horizon;
  }
  // The stretch of X it covers from now until the prediction time must meet the lane.
  float ahead = t.predict;
  if (o.rides && v.ballSpeed > 0) ahead = std::clamp((o.z - v.ballZ) / v.ballSpeed, t.predict, t.rideHorizon);
  const float x0 = o.x - v.ballX, x1 = x0 + o.vx * ahead;
  const bool acrossLane = std::min(x0, x1) < halfLane && std::max(x0, x1) > -halfLane;
  const float zSoon = std::min(o.z, o.z + o.vz * t.predict);
  return acrossLane && std::max(o.z, zSoon) > v.ballZ - t.behindBall && zSoon < v.ballZ + t.horizon;
}

BotTarget ChooseTarget(const BotView& v, std::span<const BotObject> objects, const BotTuning& t) {
  int best = -1;
  float bestCost = std::numeric_limits<float>::max();
  bool threatSeen = false;  // also one past the opening's reach: the parked hole may still pull it in
  for (int i = 0; i < static_cast<int>(objects.size()); ++i) {
    const BotObject& o = objects[i];
    float cost;
    if (v.bonus) {
      // Gone once it is behind the window by more than the pull reaches.
      const float leftInWindow = o.z - (v.ballZ + v.minZ);
      if (leftInWindow < -t.pullReach || o.z > v.ballZ + t.horizon) continue;
      // Soonest to leave first; sideways travel costs a little, gems are worth a detour.
      cost = leftInWindow + 0.5f * std::abs(o.x - v.holeX) - (o.gem ? 0.3f : 0.0f);
    } else {
      if (!InBallLane(v, o, t)) continue;
      threatSeen = true;
      if (o.z + std::max(0.0f, o.vz) * t.predict < v.ballZ + v.minZ - t.reach) continue;
      // Nearest the ball first, those rolling at it sooner.
      cost = o.z + std::min(0.0f, o.vz) * t.predict - (o.rolls ? t.rollFirst : 0.0f);
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = i;
    }
  }
  if (!threatSeen && !v.bonus && t.grazeAhead > 0) {
    for (int i = 0; i < static_cast<int>(objects.size()); ++i) {
      const BotObject& o = objects[i];
      const bool still = !o.rides && std::abs(o.vx) < kStill && std::abs(o.vz) < kStill;
      if (!still || o.z < v.ballZ + t.grazeFrom || o.z > v.ballZ + t.grazeAhead) continue;
      const float cost = std::hypot(o.x - v.holeX, o.z - v.holeZ);
      if (cost < bestCost) {
        bestCost = cost;
        best = i;
      }
    }
    if (best >= 0) return Clamped(v, objects[best].x, objects[best].z, best, t);
  }
  if (best < 0) return Clamped(v, v.bonus ? v.holeX : v.ballX, v.ballZ + t.parkAhead, -1, t);
  const BotObject& o = objects[best];
  const float past = v.bonus ? 0 : (o.rolls ? t.rollBeyond : t.beyond);
  // Meet a moving object where it will be once the hole gets there.
  const float gap = std::hypot(o.x - v.holeX, o.z - v.holeZ);
  const float lead = std::min(t.maxLead, gap / std::max(t.holeSpeed, 0.1f));
  return Clamped(v, o.x + o.vx * lead, o.z + o.vz * lead + past, best, t);
}

void StepToward(const BotView& v, const BotTarget& target, float dt, float& dx, float& dz,
                const BotTuning& t) {
  dx = target.x - v.holeX;
  dz = target.z - v.holeZ;
  const float length = std::sqrt(dx * dx + dz * dz);
  const float step = std::min({length, t.holeSpeed * dt, length * std::min(1.0f, t.arriveRate * dt)});
  if (length > 0) {
    dx *= step / length;
    dz *= step / length;
  }
}

void BotRideTracker::BeginLook() {
  _previous.swap(_current);
  _current.clear();
}

BotRide BotRideTracker::Track(const void* key, float x, float z, float dt) {
  _current[key] = {x, z};
  auto was = _previous.find(key);
  if (was == _previous.end() || dt <= 0) return {};
  BotRide r{(x - was->second.x) / dt, (z - was->second.z) / dt};
  const float speed = std::hypot(r.vx, r.vz);
  if (speed > MaxSpeed) {
    r.vx *= MaxSpeed / speed;
    r.vz *= MaxSpeed / speed;
  }
  return r;
}

}  // namespace zarn
