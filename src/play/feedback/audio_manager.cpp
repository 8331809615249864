#include "play/feedback/audio_manager.h"

namespace zarn {

std::function<void(SFX)> AudioManager::OnEffectRequested;

const char* SfxName(SFX effect) {
  switch (effect) {
    case SFX::CocukWin:
      return "CocukWin";
    case SFX::CocukLose:
      return "CocukLose";
    case SFX::BitDestroy:
      return "BitDestroy";
    case SFX::GemDestroy:
      return "GemDestroy";
    case SFX::BallWin:
      return "BallWin";
    case SFX::BallLose:
      return "BallLose";
    case SFX::EnterFever:
      return "EnterFever";
    case SFX::ExitFever:
      return "ExitFever";
    case SFX::ButtonClick:
      return "ButtonClick";
    case SFX::LevelStart:
      return "LevelStart";
    case SFX::RewardPopup:
      return "RewardPopup";
  }
  return "?";
}

void AudioManager::PlayEffect(SFX effectType) {
  if (OnEffectRequested) OnEffectRequested(effectType);
}

}  // namespace zarn
