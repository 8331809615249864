/*
 * Decides from elapsed time and finished games whether an interstitial may be shown now.
 * ShouldShowInterstitial changes nothing itself: the ad layer has to report closed interstitials,
 * granted rewards and finished games, and the next answer is built from those. A stored key, read
 * once at construction, chooses between the first-run path and the ordinary limits.
 */
#include "ads/video_ad_rules.h"

#include <cstdio>
#include <string>

#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"

namespace zarn {
namespace {
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
}  // namespace

VideoAdRules::VideoAdRules() {
  // Must be read before the next line writes the key, or the first run would look like a later
  // one.
  _isEverInterstitialDisplayed = Prefs::HasKey(FirstLaunchKey);
  Prefs::SetInt(FirstLaunchKey, 1);
}

void VideoAdRules::SetRules(int interstitialInterval, int rewardedInterval, int interstitialGameCount,
                            int sessionFirstInterstitialDelay) {
  DelayBetweenInterstitials = static_cast<float>(interstitialInterval);
  DelayAfterRewardedVideo = static_cast<float>(rewardedInterval);
  MaxGamesBetweenInterstitials = static_cast<float>(interstitialGameCount);
  SessionFirstInterstitialDelay = static_cast<float>(sessionFirstInterstitialDelay);
  Log::Debug("init rules\ninterstitial_delay: " + std::to_string(interstitialInterval) +
             ",\nrewarded_delay: " + std::to_string(rewardedInterval) +
             ",\ninterstitial_try_count: " + std::to_string(interstitialGameCount) +
             ",\nsession_interstitial_delay: " + std::to_string(sessionFirstInterstitialDelay) + ",\n");
}

bool VideoAdRules::ShouldShowInterstitial() {
  const float now = Time::UnscaledTime();
  // Here only FirstInterstitialDelay counts, not the values from SetRules: with 30, a request at
  // 20 s is refused and one at 30 s allowed.
  if (!_isEverInterstitialDisplayed) {
    if (now < FirstInterstitialDelay) {
      Log::Info("Interstitial rejected. Time: " + Num(now) + "s before first interstitial).");
      return false;
    }
    Log::Info("Interstitial allowed. Time: " + Num(now) + "s");
    return true;
  }
  if (now < SessionFirstInterstitialDelay) {
    Log::Info("Interstitial not allowed. sessions first interstitial delay is not passed. " +
              Num(SessionFirstInterstitialDelay));
    return false;
  }
  Log::Info("Till Last interstitial time: " + Num(now - _lastInterstitialTime));
  // Both gaps must have passed. With 45 and 45, an interstitial closed at 100 s and a reward at
  // 120 s keep this shut until 165 s. The initial -1 makes the first gap run from about app start.
  if (now - _lastInterstitialTime >= DelayBetweenInterstitials &&
      now - _lastRewardedTime >= DelayAfterRewardedVideo) {
    Log::Info("Interstitial allowed: Time: " + Num(_lastInterstitialTime) +
              ", RewardedTime: " + Num(_lastRewardedTime));
    return true;
  }
  // Reached only when a time gap is still open. With a limit of 3, the third finished game lets
  // one through even just after a rewarded video.
  if (static_cast<float>(_gameCountFromInterstitial) >= MaxGamesBetweenInterstitials) {
    Log::Info("Interstitial allowed: Played " + std::to_string(_gameCountFromInterstitial) +
              " games, more than " + Num(MaxGamesBetweenInterstitials));
    return true;
  }
  Log::Info("Interstitial rejected.");
  return false;
}

void VideoAdRules::OnInterstitialWatched() {
  _lastInterstitialTime = Time::UnscaledTime();
  _isEverInterstitialDisplayed = true;
  _gameCountFromInterstitial = 0;
}

void VideoAdRules::OnRewardedWatched() { _lastRewardedTime = Time::UnscaledTime(); }

void VideoAdRules::GameEnded() { ++_gameCountFromInterstitial; }

}  // namespace zarn
