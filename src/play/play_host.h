// What the play layer (hole, triggers, ball) tells the game and asks of it. The game sits above
// play, so its controller implements this and registers itself; with none registered (scenes
// without a game, some tests) play goes on and the reports go nowhere.
#pragma once

#include "engine/core/math.h"
#include "util/engine_slot.h"
#include "util/game_types.h"

namespace zarn {

class Node;

class IPlayHost {
 public:
  virtual ~IPlayHost() = default;
  virtual State GameState() const = 0;
  /// The first frame of a touch.
  virtual void OnTouchDown() = 0;
  /// Parks a bit knocked loose from (or killed by) its piece where the level resets it from.
  virtual void MoveBitToKilledAnimationRoot(Node* bit) = 0;
  /// Where the ball is along the track; the hole's steering window follows it.
  virtual float BallZ() const = 0;

  /// The level being played (bonus levels are negative).
  virtual int CurrentLevel() const { return 0; }
  /// The fever circle's colour for the current level's colour scheme.
  virtual Color FeverColor() const { return DefaultFeverColor(); }
  static Color DefaultFeverColor() { return {0, 240 / 255.0f, 1, 136 / 255.0f}; }

  /// The current engine's host, or nullptr.
  static IPlayHost* Current() { return EngineSlot<IPlayHost>::Get(); }
};

}  // namespace zarn
