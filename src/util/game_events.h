// What triggers and service callbacks tell the game. They never change the game where they happen
// (among a physics step's contacts, inside a service's answer): they raise an event here, and the
// game applies the frame's events at one point, after the fixed steps and before Update
// (`EngineSystem::OnAfterFixedSteps`). One queue per engine, so engines side by side never see each
// other's events. The consumer makes the queue (`Of`); until then, and with no handler, events are
// dropped: a scene without a game has no one to tell. The game's controller handles every kind; a
// part of the game that runs before it exists (the boot, for the consent answer) may take one kind
// for itself, applied at the same point.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace zarn {

enum class GameEventKind {
  Died,                      ///< a swallowable object at `position` touched the protected object
  GemSwallowed,              ///< the hole swallowed a gem worth `amount`
  InterstitialFinished,      ///< an interstitial is on screen
  InterstitialFailedToShow,  ///< the interstitial being shown never came up
  RewardedFinished,          ///< a rewarded video paid out
  RewardedShowAnswered,      ///< the ad service answered a rewarded show: up, or not shown
  Swallowed,                 ///< while playing, the hole swallowed an object of reported `scale`
  ConsentAnswered,           ///< the player answered the consent question: `amount` 1 yes, 2 no
};
inline constexpr int kGameEventKindCount = static_cast<int>(GameEventKind::ConsentAnswered) + 1;

struct GameEvent {
  GameEventKind kind;
  Vec3 position{};
  int amount = 0;
  Vec3 scale{};
};

class GameEvents : public EngineSystem {
 public:
  using Handler = std::function<void(std::vector<GameEvent>& events)>;
  using KindHandler = std::function<void(const GameEvent& event)>;

  explicit GameEvents(Engine& engine);
  ~GameEvents() override;
  GameEvents(const GameEvents&) = delete;
  GameEvents& operator=(const GameEvents&) = delete;

  /// `engine`'s queue, made on first use.
  static GameEvents& Of(Engine& engine) { return engine.State<GameEvents>(); }
  /// Queues `event` on the current engine's queue, if it has one, for its next apply point.
  static void Raise(const GameEvent& event);

  /// The one consumer, handed each frame's events in the order they were raised; what it leaves
  /// in the list waits for the next frame, ahead of what comes later. Null: events are dropped.
  void SetHandler(Handler handler) { _handler = std::move(handler); }
  /// Takes every event of `kind`, before the handler sees the rest; null gives the kind back.
  void SetKindHandler(GameEventKind kind, KindHandler handler) {
    _kindHandlers[static_cast<int>(kind)] = std::move(handler);
  }
  size_t PendingCount() const { return _pending.size(); }

  void OnAfterFixedSteps() override;

 private:
  Engine& _engine;
  std::vector<GameEvent> _pending;
  std::vector<GameEvent> _applying;  // swapped with _pending, so steady play allocates nothing
  Handler _handler;
  KindHandler _kindHandlers[kGameEventKindCount];
};

}  // namespace zarn
