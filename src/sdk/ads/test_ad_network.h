// The test ad network: the ad-mediation service as the game sees it, without the network. It keeps
// one ad per ad unit, loads answer after a latency with a fill rate, failures can be scripted, and
// every notification arrives on the main thread in a later frame. A shown full-screen ad blocks
// game input until it closes: headless it completes by itself after its duration; with a window
// (interactive) the interstitial can be closed after its countdown and the rewarded video grants
// its reward after its countdown and then waits for the close. Drawing the "Test ad" screen and the
// banner strip is the UI's job; it reads Showing() and Banner().
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "sdk/common/sdk_event.h"

namespace zarn::sdk {

enum class AdFormat { Interstitial, Rewarded, Banner };
enum class ConsentDialogState { Unknown, Applies, DoesNotApply };
enum class BannerPosition { BottomCenter, TopCenter };

/// Error codes reported with failures.
namespace AdError {
inline constexpr int NoFill = 204;
inline constexpr int NetworkTimeout = -1001;
inline constexpr int AdNotReady = -24;
inline constexpr int FullscreenAdAlreadyShowing = -23;
inline constexpr int SdkNotInitialized = -5601;
}  // namespace AdError

struct AdReward {
  std::string label;
  int amount = 0;
  /// As the service formats a reward: "Reward: 1 coins".
  std::string ToString() const { return "Reward: " + std::to_string(amount) + " " + label; }
};

/// How the network behaves. Tests and the developer console change it through Script().
struct TestAdScript {
  double initLatency = 0.3;          ///< seconds until the "initialised" notification
  double loadLatency = 0.5;          ///< seconds until a load is answered
  double showLatency = 0;            ///< seconds from a show to "displayed" (or its display failure)
  float fillRate = 1.0f;             ///< share of loads that get an ad, 0..1
  double interstitialDuration = 5;   ///< headless: the ad closes after this long
  double interstitialSkipAfter = 3;  ///< countdown before the close button appears
  double rewardedDuration = 15;      ///< countdown before the reward
  double bannerRetrySeconds = 10;    ///< the network reloads a failed banner by itself after this
  unsigned seed = 1;                 ///< fill-rate draws (independent of the game's random source)
  bool interactive = false;          ///< a window: the player closes full-screen ads
  ConsentDialogState consentDialogState = ConsentDialogState::DoesNotApply;
  AdReward reward{"coins", 1};
};

class TestAdNetwork {
 public:
  struct Events {
    SdkEvent<> SdkInitialized;
    SdkEvent<const std::string&> InterstitialLoaded;
    SdkEvent<const std::string&, int> InterstitialLoadFailed;
    SdkEvent<const std::string&, int> InterstitialDisplayFailed;
    SdkEvent<const std::string&> InterstitialDisplayed;
    SdkEvent<const std::string&> InterstitialHidden;
    SdkEvent<const std::string&> RewardedLoaded;
    SdkEvent<const std::string&, int> RewardedLoadFailed;
    SdkEvent<const std::string&, int> RewardedDisplayFailed;
    SdkEvent<const std::string&> RewardedDisplayed;
    SdkEvent<const std::string&> RewardedHidden;
    SdkEvent<const std::string&, const AdReward&> RewardedRewardReceived;
    SdkEvent<const std::string&> BannerLoaded;
    SdkEvent<const std::string&, int> BannerLoadFailed;
  };
  static Events& On();

  static TestAdScript& Script();
  /// The next `count` loads of that format fail with `errorCode` (before the fill-rate draw).
  static void FailNextLoads(AdFormat format, int count, int errorCode = AdError::NoFill);
  /// The next `count` shows of that format fail to display with `errorCode`.
  static void FailNextShows(AdFormat format, int count, int errorCode = AdError::AdNotReady);
  /// Forgets every ad, handler, scripted failure and setting, as if the service restarted under the
  /// game (tests). Each engine has its own network, so a new engine needs no reset.
  static void Reset();

  // Service operations.
  static void SetSdkKey(std::string_view key);
  static void InitializeSdk();
  static bool IsInitialized();

  static bool IsInterstitialReady(std::string_view adUnit);
  static void LoadInterstitial(std::string_view adUnit);
  static void ShowInterstitial(std::string_view adUnit);
  static bool IsRewardedAdReady(std::string_view adUnit);
  static void LoadRewardedAd(std::string_view adUnit);
  static void ShowRewardedAd(std::string_view adUnit);

  static void CreateBanner(std::string_view adUnit, BannerPosition position);
  static void SetBannerBackgroundColor(std::string_view adUnit, Color color);
  static void ShowBanner(std::string_view adUnit);
  static void HideBanner(std::string_view adUnit);

  static ConsentDialogState GetConsentDialogState();
  static void SetHasUserConsent(bool consent);
  static bool HasUserConsent();

  // What is on screen.
  struct ShowingAd {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnit;
    double startTime = 0;  ///< unscaled time the ad appears (showLatency after the show)
    double duration = 0;   ///< interstitial: headless length; rewarded: countdown to the reward
    double skipAfter = 0;  ///< interstitial: countdown to the close button
    bool rewardGranted = false;
    bool displayed = false;  ///< on screen: "displayed" was reported
  };
  /// The full-screen ad being shown, or nullptr.
  static const ShowingAd* Showing();
  /// Seconds left on the ad's countdown (close button or reward); 0 when none is up.
  static double CountdownRemaining();
  /// True while a full-screen ad is up: the game ignores touches meanwhile.
  static bool BlocksInput();
  /// The close button is offered: interstitial after its countdown, rewarded after its reward.
  static bool CanClose();
  /// The player closed the ad. A rewarded video closed before its reward grants nothing.
  static void CloseAd();

  struct BannerState {
    std::string adUnit;
    bool created = false;
    bool loaded = false;
    bool visible = false;  ///< asked to show; drawn once loaded
    Color background = Color::White();
    BannerPosition position = BannerPosition::BottomCenter;
  };
  static const BannerState& Banner();
};

}  // namespace zarn::sdk
