// What the rest of the game calls on the ad layer.
#pragma once

#include "util/game_types.h"

namespace zarn {

class IVideoAds {
 public:
  virtual ~IVideoAds() = default;
  virtual void LoadAds() = 0;
  virtual void GameEnded(bool won) = 0;
  virtual void LevelStarted() = 0;
  /// True when an interstitial is being shown.
  virtual bool ShowInterstitial() = 0;
  virtual bool ShouldOfferRewardedVideo(RewardType type) = 0;
  /// True when a video was asked to show; its answer comes as the RewardedShowAnswered game event.
  virtual bool ShowRewarded(RewardType type) = 0;
};

}  // namespace zarn
