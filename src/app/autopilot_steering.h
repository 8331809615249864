// The autopilot's choice of where the hole should go, as a plain function of what it sees: the
// ball, the hole, the hole's steering window and the loose objects on the ground. On a level with a
// ball the threats are the objects in the ball's lane ahead of it or rolling into it, and the
// nearest one the opening can still reach is taken first, aimed at from just beyond it so that the
// pull draws it away from the ball; with no threat the hole grazes the resting objects close ahead,
// and with none of those either it waits in the lane a little ahead of the ball, where anything that
// enters the lane reaches it before it reaches the ball. On a bonus level (no ball) the
// hole goes for the object that leaves its reach soonest. Positions are world X and Z on the ground.
#pragma once

#include <span>
#include <unordered_map>

namespace zarn {

struct BotObject {
  float x = 0, z = 0;
  float vx = 0, vz = 0;   ///< ground velocity, units a second
  float radius = 0.025f;  ///< half its width on the ground
  bool gem = false;
  bool rolls = false;  ///< round: once loose it rolls, so it threatens from farther aside
  bool rides = false;  ///< carried by a moving piece: it keeps its course until knocked loose
  /// Riding a part that turns about a vertical axis through (pivotX, pivotZ): it sweeps a circle.
  bool turns = false;
  float pivotX = 0, pivotZ = 0;
  /// Riding a part that slides out and back: it sweeps X from slideFromX to slideToX.
  bool slides = false;
  float slideFromX = 0, slideToX = 0;
};

struct BotView {
  float ballX = 0, ballZ = 0;
  float ballRadius = 0.06f;  ///< half the ball's width across the track
  float ballSpeed = 0;       ///< units a second along Z
  float holeX = 0, holeZ = 0;
  /// The steering window: X within +-maxX, Z within ball Z + [minZ, maxZ].
  float maxX = 0.45f, minZ = 0.25f, maxZ = 2.3f;
  bool bonus = false;  ///< no ball: collect everything
};

struct BotTuning {
  float laneMargin = 0.04f;  ///< added to the ball's and the object's half widths
  /// The same for an object at rest: it stays where it is, so only a near miss needs room.
  float stillMargin = 0.01f;
  float rollMargin = 0.25f;  ///< added again for objects that roll
  float behindBall = 0.03f;  ///< objects this far behind the ball's centre no longer threaten it
  float horizon = 2.6f;      ///< how far ahead of the ball threats are looked for
  float parkAhead = 0.45f;   ///< where the idle hole waits, ahead of the ball
  float pullReach = 0.28f;   ///< objects this close behind the window can still be pulled in
  float edgeInset = 0.01f;   ///< keeps targets strictly inside the window
  float predict = 0.5f;      ///< seconds ahead a rolling object's path is checked against the lane
  /// A riding object's path is checked until the ball reaches it, up to this many seconds.
  float rideHorizon = 1.5f;
  /// World units a second the hole is dragged at most. A quicker drag sweeps the pull over loose
  /// bits and flings them into the lane (880 generated levels: 2.0 won 93 %, 1.6 96 %).
  float holeSpeed = 1.6f;
  float arriveRate = 8;  ///< near the target the hole closes this share of the gap a second
  float maxLead = 0.3f;  ///< the most seconds ahead of a moving object the hole aims
  /// A threat this far behind the window's near edge is past what the opening can take: the hole
  /// leaves it for one it can still reach instead of waiting at the edge for it.
  float reach = 0.12f;
  float rollFirst =
      0.6f;  ///< objects that roll are taken as if this much nearer: loose, they are hard to catch
  /// With nothing in the lane the hole grazes: it takes the resting object nearest to it between
  /// grazeFrom and grazeAhead in front of the ball (off-lane fields feed the fever gauge); 0: it parks.
  float grazeAhead = 1.6f;
  float grazeFrom = 0.3f;
  float beyond = 0.01f;  ///< the hole aims this far past an object, so the pull draws it away from the ball
  float rollBeyond = 0.06f;  ///< the same for objects that roll
};

/// Ground velocity of an object from where it was at the last look.
struct BotRide {
  float vx = 0, vz = 0;
};

/// Follows objects from one look to the next by a key (the collider's address, compared only) so
/// that bits riding a moving piece, which have no body velocity, get one from their travel. An
/// object not seen at the last look starts at rest; a jump faster than any piece moves (a new object
/// at a reused address) is cut to that speed.
class BotRideTracker {
 public:
  static constexpr float MaxSpeed = 3;  ///< units a second

  /// Starts a look: what the last one saw becomes the previous places.
  void BeginLook();
  BotRide Track(const void* key, float x, float z, float dt);

 private:
  struct Place {
    float x, z;
  };
  std::unordered_map<const void*, Place> _previous, _current;
};

struct BotTarget {
  float x = 0, z = 0;
  int object = -1;  ///< index into the objects, -1 when parking
};

/// True when `o` lies in the ball's path ahead of it, or rolls into it within `tuning.predict` s.
bool InBallLane(const BotView& view, const BotObject& o, const BotTuning& tuning = {});

/// Where the hole should head now; always inside the steering window.
BotTarget ChooseTarget(const BotView& view, std::span<const BotObject> objects, const BotTuning& tuning = {});

/// The hole's movement toward `target` over `dt` seconds, (dx, dz): it slows as it arrives (a pull
/// that sweeps over a loose object at speed flings it instead of taking it), never faster than
/// `tuning.holeSpeed`.
void StepToward(const BotView& view, const BotTarget& target, float dt, float& dx, float& dz,
                const BotTuning& tuning = {});

}  // namespace zarn
