// The developer console's view of the game: the A/B engine held by the game controller and the
// hole's fever controller, registered for the console's commands at start-up.
#include "ab/kovel_ab.h"
#include "engine/log/log.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "play/fever/fever.h"
#include "play/hole/black_hole.h"
#include "util/debug/debug_host.h"

namespace zarn {
namespace {

KovelAB* Ab() {
  GameController* game = GameController::Instance();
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
  // Enter count, drain, fever seconds and warning seconds, each only when given.
  void SetFeverTuning(const std::array<std::optional<float>, 4>& v) override {
    GameController* game = GameController::Instance();
    Level* level = game ? game->LevelRef.Get() : nullptr;
    BlackHole* hole = level ? level->BlackHoleRef.Get() : nullptr;
    Fever* fever = hole ? hole->FeverRef.Get() : nullptr;
    if (!fever) {
      Log::Warning("DebugTools", "fever: no fever controller in this scene");
      return;
    }
    if (v[0]) fever->SetEnterCount(*v[0]);
    if (v[1]) fever->FeverDecrementAmount = *v[1];
    if (v[2]) fever->FeverSeconds = *v[2];
    if (v[3]) fever->FeverStopWarningSeconds = *v[3];
  }
};

GameDebugHost gHost;

}  // namespace
}  // namespace zarn
