/*
 * Answers reads of level, gems and multiplier through callbacks kept in the current engine's
 * state, with a fallback for each one not installed. Reads use Find, which copes with having no
 * engine; the setters use S, which makes the state on first use.
 */
#include "services/game_context.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"

namespace zarn {
namespace {
struct Sources {
  GameContext::IntSource level, gems, multiplier;
  GameContext::BoolSink devicePerformance;
};
// The current engine's sources, made when the game installs one; read with no engine or none
// installed, the stored values answer.
Sources& S() { return Engine::Get().State<Sources>(); }
const Sources* Find() {
  Engine* engine = Engine::Current();
  return engine ? engine->FindState<Sources>() : nullptr;
}
}  // namespace

int GameContext::CurrentLevel() {
  const Sources* s = Find();
  return s && s->level ? s->level() : Prefs::GetInt("LevelKey", 0);
}
int GameContext::SavedGems() {
  const Sources* s = Find();
  return s && s->gems ? s->gems() : Prefs::GetInt("SavedGemKey", 0);
}
int GameContext::GemMultiplier() {
  const Sources* s = Find();
  // No stored value backs the multiplier, so a fixed 3 stands in.
  return s && s->multiplier ? s->multiplier() : 3;
}

// Passing an empty function brings the fallback back for that value alone.
void GameContext::SetCurrentLevelSource(IntSource source) { S().level = std::move(source); }
void GameContext::SetSavedGemsSource(IntSource source) { S().gems = std::move(source); }
void GameContext::SetGemMultiplierSource(IntSource source) { S().multiplier = std::move(source); }
void GameContext::SetDevicePerformanceHandler(BoolSink handler) {
  S().devicePerformance = std::move(handler);
}
void GameContext::ReportDevicePerformance(bool isHigh) {
  // Without a handler the verdict is dropped, not kept for one installed later.
  if (const Sources* s = Find(); s && s->devicePerformance) s->devicePerformance(isHigh);
}
void GameContext::Reset() {
  if (Engine::Current()) S() = Sources();
}

}  // namespace zarn
