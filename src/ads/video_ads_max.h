// The game's one gateway to the ad-mediation service. It starts the service, keeps one interstitial
// and one rewarded video loaded at all times (reloading after every show, close and failure),
// shows the banner at the bottom, asks the pacing rules before every interstitial, allows one
// "continue" video per attempt, and reports shown videos to the game (flags) and to analytics.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/i_video_ads.h"
#include "ads/video_ad_rules.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "sdk/ads/test_ad_network.h"
#include "services/service_task.h"

namespace zarn {

class VideoAdsMax : public Component, public IVideoAds {
  ZARN_COMPONENT(VideoAdsMax)
 public:
  static constexpr float RewardedLoadInterval = 2;
  static constexpr float InterstitialLoadInterval = 2;
  static const std::string BannerAdUnit;
  static const std::string InterstitialAdUnit;
  static const std::string RewardedAdUnit;

  ~VideoAdsMax() override;

  /// Creates the rules and starts the service; the task completes with true once it is initialised.
  ServiceTaskPtr InitSdk();

  // IVideoAds.
  void LoadAds() override;
  void GameEnded(bool won) override;
  void LevelStarted() override;
  bool ShowInterstitial() override;
  bool ShouldOfferRewardedVideo(RewardType rewardType) override;
  bool ShowRewarded(RewardType rewardType) override;

  void ShowBanner();
  void HideBanner();

  void LoadInterstitial(const std::string& adUnit);
  void LoadRewardedVideo(const std::string& adUnit);
  void LoadBanner();

  // Service notifications.
  void OnInterstitialReady(const std::string& adUnit);
  void OnInterstitialFail(const std::string& adUnit, int errorCode);
  void OnInterstitialFailToShow(const std::string& adUnit, int errorCode);
  void OnInterstitialDismiss(const std::string& adUnitId);
  void OnInterstitialShown(const std::string& adUnit);
  void OnRewardedReady(const std::string& adUnit);
  void OnRewardedLoadFail(const std::string& adUnit, int error);
  void OnRewardedFailToShow(const std::string& adUnit, int error);
  void OnRewardedShown(const std::string& adUnit);
  void OnRewardedDismiss(const std::string& adUnit);
  void OnRewardedComplete(const std::string& adUnit, const sdk::AdReward& reward);
  void OnBannerReady(const std::string& adUnit);
  void OnBannerFail(const std::string& adUnit, int error);

  VideoAdRules* Rules() const { return _rules.get(); }
  bool IsInterstitialRequested() const { return _isInterstitialRequested; }
  int BannerTry() const { return _bannerTry; }
  /// Whether this engine's one continue video of the run was shown already.
  static bool IsRetriedOnce() { return RetriedOnce(); }

 private:
  // Per engine, not per component: reloading the scene within a run keeps it.
  struct Retry {
    bool once = false;
  };
  static bool& RetriedOnce() { return Engine::Get().State<Retry>().once; }
  void Subscribe();
  void Unsubscribe();

  std::unique_ptr<VideoAdRules> _rules;
  bool _isInterstitialRequested = false;
  int _interstitialLevelDelay = 0;
  int _bannerTry = 0;
  std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace zarn
