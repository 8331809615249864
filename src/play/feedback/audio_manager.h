// The game's sound-effect entry point. Requests are accepted and play nothing for now (no clips are
// wired to effects); observers see every request, which is how tests and tools follow the sounds.
#pragma once

#include <functional>

namespace zarn {

enum class SFX {
  CocukWin = 0,
  CocukLose = 1,
  BitDestroy = 2,
  GemDestroy = 3,
  BallWin = 4,
  BallLose = 5,
  EnterFever = 6,
  ExitFever = 7,
  ButtonClick = 8,
  LevelStart = 9,
  RewardPopup = 10
};

const char* SfxName(SFX effect);

struct AudioManager {
  static void PlayEffect(SFX effectType);
  /// Called with every requested effect; empty by default.
  static std::function<void(SFX)> OnEffectRequested;
};

}  // namespace zarn
