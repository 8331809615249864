/*
 * Lets lower layers read game values through installed callbacks, each with a fallback when none
 * is set. The callbacks live in one shared Sources object and are called afresh on every read, so
 * nothing is cached here.
 */
#include "services/game_context.h"

#include "engine/prefs/prefs.h"

namespace zarn {
namespace {
struct Sources {
  GameContext::IntSource level, gems, multiplier;
  GameContext::BoolSink devicePerformance;
};
// The function-local static is built on first use, so a setter may run before this unit's other
// statics exist.
Sources& S() {
  static Sources s;
  return s;
}
}  // namespace

int GameContext::CurrentLevel() { return S().level ? S().level() : Prefs::GetInt("LevelKey", 0); }
int GameContext::SavedGems() { return S().gems ? S().gems() : Prefs::GetInt("SavedGemKey", 0); }
int GameContext::GemMultiplier() { return S().multiplier ? S().multiplier() : 3; }

void GameContext::SetCurrentLevelSource(IntSource source) { S().level = std::move(source); }
void GameContext::SetSavedGemsSource(IntSource source) { S().gems = std::move(source); }
void GameContext::SetGemMultiplierSource(IntSource source) { S().multiplier = std::move(source); }
void GameContext::SetDevicePerformanceHandler(BoolSink handler) {
  S().devicePerformance = std::move(handler);
}
void GameContext::ReportDevicePerformance(bool isHigh) {
  if (S().devicePerformance) S().devicePerformance(isHigh);
}
// Drops the performance handler too, so later reports go nowhere until one is set.
void GameContext::Reset() { S() = Sources(); }

}  // namespace zarn
