// Whether an interstitial may be shown now: a delay after app start, minimum times since the last
// interstitial and the last rewarded video, and a count of finished games that lets one through
// regardless of time. The app's very first run is gentler: after its first delay every request is
// allowed until one interstitial has been closed. All times are unscaled seconds since app start.
#pragma once

namespace zarn {

class VideoAdRules {
 public:
  static constexpr const char* FirstLaunchKey = "FirstLaunchInterstitial";

  float SessionFirstInterstitialDelay = 0;
  float FirstInterstitialDelay = 30;
  float DelayBetweenInterstitials = 0;
  float MaxGamesBetweenInterstitials = 0;
  float DelayAfterRewardedVideo = 0;

  /// Reads (and marks) the first-launch key of the store.
  VideoAdRules();

  void SetRules(int interstitialInterval, int rewardedInterval, int interstitialGameCount,
                int sessionFirstInterstitialDelay);
  bool ShouldShowInterstitial();
  /// An interstitial was closed.
  void OnInterstitialWatched();
  /// A rewarded video granted its reward.
  void OnRewardedWatched();
  void GameEnded();

  bool IsEverInterstitialDisplayed() const { return _isEverInterstitialDisplayed; }
  int GameCountFromInterstitial() const { return _gameCountFromInterstitial; }
  float LastInterstitialTime() const { return _lastInterstitialTime; }
  float LastRewardedTime() const { return _lastRewardedTime; }

 private:
  bool _isEverInterstitialDisplayed = false;
  int _gameCountFromInterstitial = 0;
  float _lastInterstitialTime = -1;
  float _lastRewardedTime = -1;
};

}  // namespace zarn
