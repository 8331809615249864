// The ad layer's notifications to the game flow. Service callbacks never act on the game directly:
// they set these flags, and the game controller consumes them in its next frame update (reset the
// level behind a displayed interstitial; grant the reward of its current RewardType). The banner
// placeholder is the screen area the UI keeps free under the banner.
#pragma once

#include <functional>

namespace zarn {

class AdNotifications {
 public:
  /// GameController.OnInterstitialFinished: an interstitial is on screen.
  static void OnInterstitialFinished() { _interstitialFinished = true; }
  /// GameController.OnRewardedFinished: a rewarded video granted its reward.
  static void OnRewardedFinished() { _rewardedFinished = true; }
  /// An interstitial that was being shown failed to display: the game must not wait for it.
  static void OnInterstitialFailedToShow() { _interstitialFailed = true; }
  /// The ad service answered a rewarded show: the video is on screen, or it could not be shown.
  static void OnRewardedShowAnswered() { _rewardedShowAnswered = true; }
  /// True once per notification; the game controller calls these every frame.
  static bool ConsumeInterstitialFinished() { return Take(_interstitialFinished); }
  static bool ConsumeInterstitialFailedToShow() { return Take(_interstitialFailed); }
  static bool ConsumeRewardedFinished() { return Take(_rewardedFinished); }
  static bool ConsumeRewardedShowAnswered() { return Take(_rewardedShowAnswered); }

  /// BannerPlaceholder.ShowBannerPlaceholder / HideBannerPlaceholder.
  static void ShowBannerPlaceholder() { SetPlaceholder(true); }
  static void HideBannerPlaceholder() { SetPlaceholder(false); }
  static bool BannerPlaceholderVisible() { return _placeholderVisible; }
  /// The UI's placeholder follows this (called with the new visibility).
  static void SetBannerPlaceholderHandler(std::function<void(bool)> handler) {
    Handler() = std::move(handler);
  }

  static void ResetForTests() {
    _interstitialFinished = _rewardedFinished = _placeholderVisible = _interstitialFailed = false;
    _rewardedShowAnswered = false;
    Handler() = nullptr;
  }

 private:
  static bool Take(bool& flag) {
    bool was = flag;
    flag = false;
    return was;
  }
  static void SetPlaceholder(bool visible) {
    _placeholderVisible = visible;
    if (Handler()) Handler()(visible);
  }
  static std::function<void(bool)>& Handler() {
    static std::function<void(bool)> h;
    return h;
  }
  static inline bool _interstitialFinished = false;
  static inline bool _rewardedFinished = false;
  static inline bool _interstitialFailed = false;
  static inline bool _rewardedShowAnswered = false;
  static inline bool _placeholderVisible = false;
};

}  // namespace zarn
