#include "util/game_events.h"

namespace zarn {

GameEvents::GameEvents(Engine& engine) : _engine(engine) { engine.AddSystem(this); }

GameEvents::~GameEvents() { _engine.RemoveSystem(this); }

void GameEvents::Raise(const GameEvent& event) {
  // Never made here: the first event may come from inside a physics step, while the engine walks
  // its systems.
  if (GameEvents* queue = Engine::Get().FindState<GameEvents>()) queue->_pending.push_back(event);
}

void GameEvents::OnAfterFixedSteps() {
  if (_pending.empty()) return;
  _applying.swap(_pending);
  // The kinds someone took for themselves go to them, in order; the rest close up for the handler.
  size_t kept = 0;
  for (size_t i = 0; i < _applying.size(); ++i) {
    const GameEvent event = _applying[i];
    const KindHandler& taker = _kindHandlers[static_cast<int>(event.kind)];
    if (!taker) {
      _applying[kept++] = event;
      continue;
    }
    KindHandler take = taker;  // the handler may give its kind back while it runs
    take(event);
  }
  _applying.resize(kept);
  if (_handler) {
    _handler(_applying);
  } else {
    _applying.clear();
  }
  // What the handler left waits ahead of anything raised while it ran.
  _applying.insert(_applying.end(), _pending.begin(), _pending.end());
  _pending.swap(_applying);
  _applying.clear();
}

}  // namespace zarn
