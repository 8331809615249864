/*
 * Keeps two gem counts: the current level's, held in memory, and the balance, held in Prefs.
 * CollectGem raises the first and sends the level's progress to the GameController, while
 * SaveCollectedGems moves it into the balance. SpendGem touches only the balance, and a swallowed
 * GemBit just raises an event with its Value.
 */
#include "game/wallet/player_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "play/feedback/audio_manager.h"
#include "util/game_events.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(PlayerManager);
ZARN_REGISTER_COMPONENT(GemBit);

int PlayerManager::SavedGemAmount() { return Prefs::GetInt(SavedGemPrefKey, 0); }
void PlayerManager::SetSavedGemAmount(int amount) { Prefs::SetInt(SavedGemPrefKey, amount); }

void PlayerManager::ResetCollectedGems() {
  Log::Info("PlayerManager", "ResetCollectedGems");
  _collectedGem = 0;
  GameController* game = GameController::Instance();
  _maxGemInLevel = game && game->LevelRef ? game->LevelRef->TotalGemCount : 0;
  RefreshProgress();
}

void PlayerManager::CollectGem(int amount) {
  _collectedGem += amount;
  // A total of zero, as after a reset with no level, would pin progress at 0. With 500 as the
  // divisor, 50 gems show as 0.1.
  if (_maxGemInLevel == 0) _maxGemInLevel = 500;
  RefreshProgress();
}

void PlayerManager::SaveCollectedGems(int gemMultiplier) {
  _gainedMultiplier = gemMultiplier;
  // The count must be banked before the reset zeroes it: 100 saved and 30 collected at multiplier
  // 3 give 190.
  SetSavedGemAmount(SavedGemAmount() + gemMultiplier * _collectedGem);
  ResetCollectedGems();
}

void PlayerManager::SpendGem(int amount, const std::function<void()>& OnSuccessful,
                             const std::function<void()>& OnFailed) {
  int balance = SavedGemAmount();
  if (balance >= amount) {
    // The new balance is stored before the callback, so code run by OnSuccessful already reads the
    // reduced amount.
    SetSavedGemAmount(balance - amount);
    if (OnSuccessful) OnSuccessful();
    return;
  }
  Log::Error("PlayerManager", "You don't have enough gem for this process. You need " +
                                  std::to_string(amount - balance) + " more gems.");
  if (OnFailed) OnFailed();
}

void PlayerManager::RefreshProgress() {
  float progress =
      _maxGemInLevel == 0 ? 0.0f : std::clamp(static_cast<float>(_collectedGem) / _maxGemInLevel, 0.0f, 1.0f);
  if (GameController::Instance()) GameController::Instance()->SetLevelProgress(progress);
}

void GemBit::ConsumeGem() {
  // Swallowed among a physics step's contacts: the controller adds it to the wallet after the step.
  GameEvents::Raise({GameEventKind::GemSwallowed, {}, Value});
  AudioManager::PlayEffect(SFX::GemDestroy);
}

}  // namespace zarn
