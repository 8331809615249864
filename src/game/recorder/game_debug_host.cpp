// The developer console's view of the game: the A/B engine held by the game controller and the
// hole's fever controller, registered for the console's commands at start-up.
#include "ab/kovel_ab.h"
#include "engine/log/log.h"
#include "game/flow/game_controller.h"
#include "util/debug/debug_host.h"

namespace zarn {
namespace {

KovelAB* Ab() {
  GameController* game = GameController::Instance;
  KovelAB* ab = game ? game->Ab.Get() : nullptr;
  if (!ab) Log::Warning("DebugTools", "No A/B engine in this scene");
  return ab;
}

class GameDebugHost final : public IDebugHost {
 public:
  GameDebugHost() { Current = this; }
  ~GameDebugHost() override {
    if (Current == this) Current = nullptr;
  }

  void ListAb() override {
    if (KovelAB* ab = Ab()) ab->Log();
  }
  void SetAbWithPartialKey(const std::string& partialKey, int value) override {
    if (KovelAB* ab = Ab()) ab->SetAbWithPartialKey(partialKey, value);
  }
  void SetAbValue(const std::string& key, const DebugAbValue& value) override {
    KovelAB* ab = Ab();
    if (!ab) return;
    std::visit([&](const auto& v) { ab->SetAbValue(key, AbValue(v)); }, value);
  }
  void SetFeverTuning(const std::array<std::optional<float>, 4>&) override {
    // The fever controller does not have its gauge tuning yet (enter count, decrement, seconds,
    // stop warning); the values were read and are dropped here until it does.
    Log::Warning("DebugTools", "fever: this fever controller has no tuning to change");
  }
};

GameDebugHost gHost;

}  // namespace
}  // namespace zarn
