// The skin catalogue as the game flow reaches it: the hole's animation it tunes, and the action a
// screen sets before it asks for a skin video.
#pragma once

#include <functional>

#include "engine/core/component.h"

namespace zarn {

class Animation;

class SkinManager : public Component {
  ZARN_COMPONENT(SkinManager)
 public:
  static SkinManager* instance;
  static std::function<void()> OnSkinRewardedAdWatchedSuccesfuly;

  void Awake() override;
  void OnDestroy() override;
  void SetHoleAnimation(Animation* holeAnimation) { _holeAnimation = holeAnimation; }

 private:
  Animation* _holeAnimation = nullptr;
};

}  // namespace zarn
