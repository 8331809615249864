// The autopilot: plays the game through the same touch input as a person. Before every frame it
// looks at the loose objects on the ground around the ball (a physics query on the object layer),
// picks where the hole should go (autopilot_steering.h) and drags finger 0 so that the touch
// steering moves the hole there, at a hand's speed. It puts the finger down to start a level,
// lifts and re-places it when the drag would run off the screen, and lifts it when the run ends. On
// the result screens it taps the button a player would (continue, claim, decline or watch, as its
// options say). It never moves the hole, the ball or a bit itself.
#pragma once

#include <vector>

#include "app/autopilot_steering.h"
#include "engine/core/math.h"

namespace zarn {

class InputSystem;
class Collider;

class Autopilot {
 public:
  struct Options {
    float startDelay = 0.3f;  ///< seconds the level is looked at before the first touch
    BotTuning tuning;
    bool takeContinue = false;  ///< on the lost screen: watch the video to go on, or decline
    bool multiplyGems = false;  ///< after a bonus level: triple the gems for a video, or claim them
    /// Seconds a result screen is looked at before its button is tapped (0: at once; a window's
    /// viewer gets time to see it).
    float resultDelay = 0;
  };

  explicit Autopilot(InputSystem& input);
  Autopilot(InputSystem& input, const Options& options);

  /// Looks, decides and queues this frame's touch events; call before each engine tick of `dt`.
  void BeforeFrame(float dt);
  /// Lifts the finger (the run is over).
  void Release();
  /// Taps the result screen's button for the options' choice once it can be pressed; true when it tapped.
  bool TapResultScreen();

  /// What the last frame saw and chose, for reports and tests.
  const BotView& View() const { return _view; }
  const BotTarget& Target() const { return _target; }
  int ObjectsSeen() const { return static_cast<int>(_objects.size()); }

 private:
  bool Look(float dt);
  void Steer(float dt);
  void Down(Vec2 at);
  void Up();
  Vec2 GripPoint() const;
  bool OnScreen(Vec2 p) const;

  InputSystem& _input;
  Options _options;
  BotView _view;
  BotTarget _target;
  std::vector<BotObject> _objects;
  std::vector<Collider*> _hits;  // raw: query scratch, filled and read in one Look()
  Vec2 _finger;
  bool _fingerDown = false;
  int _framesSinceChange = 0;
  float _waited = 0;
  Vec2 _sensitivity{1.6f, 1.6f};  // world units per screen height: sideways, forward
  float _speed = 0;
  Quat _holeRotation;
  BotRideTracker _rides;
  std::vector<Collider*> _ballColliders;  // raw: scratch, filled and read in one Look()
  int _tapFrames = 0;                     // frames left of a result-screen tap in progress
  float _onResult = 0;                    // seconds on the current result screen
};

}  // namespace zarn
