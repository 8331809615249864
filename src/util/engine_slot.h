// The one instance of a host component (the game's controller, its UI controller, the skin and
// audio managers) in each engine. The slot lives in the engine's state, not in the process, so
// engines side by side (a replay beside a live game, tests) never reach each other's host.
#pragma once

#include "engine/core/engine.h"

namespace zarn {

template <class T>
class EngineSlot {
 public:
  /// The current engine's instance, or null (none claimed yet, or no engine running).
  static T* Get() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    const Holder* holder = engine->FindState<Holder>();
    return holder ? holder->value : nullptr;
  }
  /// Makes `self` the current engine's instance unless another holds the slot already.
  static bool Claim(T* self) {
    T*& value = Engine::Get().State<Holder>().value;
    if (value && value != self) return false;
    value = self;
    return true;
  }
  /// Makes `self` the current engine's instance, in place of any other.
  static void Take(T* self) { Engine::Get().State<Holder>().value = self; }
  /// Frees the current engine's slot if `self` holds it; true if it did.
  static bool Release(T* self) {
    Engine* engine = Engine::Current();
    Holder* holder = engine ? engine->FindState<Holder>() : nullptr;
    if (!holder || holder->value != self) return false;
    holder->value = nullptr;
    return true;
  }

 private:
  struct Holder {
    T* value = nullptr;
  };
};

}  // namespace zarn
