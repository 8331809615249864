// The analytics hub: the game reports what the player does through these static operations, and
// the hub turns each call into named events for Firebase and Facebook app events. It derives
// conversion events from persistent counters (level starts, rewarded videos, interstitials), from
// the install day (retention) and from returning days, and queues events raised before both
// services are ready; a flush sends the queue in order once both are. The component is the hub's
// presence in the scene: creating it starts Facebook, starting it finds Firebase, initialises
// GameAnalytics, runs the day bookkeeping and starts the periodic flush. The queue, the Firebase
// component it found and the throttle belong to the current engine: a fresh engine is a fresh run.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "sdk/firebase/firebase_analytics.h"
#include "services/event_params.h"

namespace zarn {

class KovelFirebase;

class Analytics : public Component {
  ZARN_COMPONENT(Analytics)
 public:
  static constexpr const char* VideoShown = "VideoShown";
  static constexpr const char* BannerString = "Banner";
  static constexpr const char* RewardedString = "Rewarded";
  static constexpr const char* InterstitialString = "Interstitial";
  static constexpr const char* FirstLevelPassed = "FirstLevelPassed";
  static constexpr const char* ThirdLevelPassed = "ThirdLevelPassed";
  static constexpr const char* FifthLevelPassed = "Level5Passed";
  static constexpr const char* SeventhLevelPassed = "Level7Passed";
  static constexpr const char* TenthLevelPassed = "Level10Passed";
  static constexpr const char* TwentiethLevelPassed = "Level20Passed";
  static constexpr const char* FiftiethLevelPassed = "Level50Passed";
  static constexpr const char* LevelStarted = "LevelStarted";
  static constexpr const char* LevelPassed = "LevelPassed";
  static constexpr const char* LevelFailed = "LevelFailed";
  static constexpr const char* RewardedNotReady = "reward_not_ready";
  static constexpr float RewardedNotReadyEventCooldown = 2;
  static constexpr const char* LevelStartConversion = "LevelStartCount";
  static constexpr const char* RewardedConversion = "RewardedCount";
  static constexpr const char* InterstitialConversion = "InterstitialCount";
  static constexpr const char* RetentionConversion = "RetentionD";
  static constexpr const char* ConsentPopup = "consent_popup";
  static constexpr const char* ConsentGiven = "consent_given";
  static constexpr const char* ConsentRefused = "consent_refused";
  static constexpr const char* ConsentWithdraw = "consent_withdraw";
  static constexpr const char* Returning = "ReturningD";
  static constexpr const char* ShopOpen = "shop_open";
  static constexpr const char* CrossPromoImpression = "crosspromo_impression";
  static constexpr const char* CrossPromoClick = "crosspromo_click";
  static constexpr const char* ReturningdaylastKey = "ReturningDayLast";
  /// Not a constant of the catalogue: the store key of the last handled day difference.
  static constexpr const char* RetentionDiffKey = "RetentionDDiff";

  using QueuedEvent = std::pair<std::string, std::optional<EventParams>>;

  // Hub lifecycle.
  void Awake() override;
  void Start() override;

  // Core sending operations.
  /// Sends at once to the ready services; `paramDict` null means no parameters. Never queues.
  static void Log(std::string_view name, const EventParams* paramDict, bool addLevel);
  /// Sends when both are ready (with "level" when addLevel), else queues.
  static void Log(std::string_view name, bool addLevel);
  /// {key: value, "level": current level}; sends when both are ready, else queues.
  static void Log(std::string_view name, std::string_view key, AnalyticsValue value);
  /// Always queues (the A/B engine).
  static void QueueLog(std::string_view name, std::optional<EventParams> paramDict);
  /// Flushes the queue in order when both services are ready.
  static void CheckQueue();
  static bool IsFirebaseReady();
  static bool IsFacebookReady();
  /// Facebook routing with the standard-event mapping; nothing unless Facebook is ready.
  static void FbLogEvent(std::string_view name, const EventParams* paramDict);
  /// Firebase's parameter list: floats, texts and integers; every other value is dropped.
  static std::vector<sdk::FirebaseParameter> ToFirebase(const EventParams& paramDict);
  /// The Facebook standard event an own event also produces, or null.
  static const char* MappedFacebookEvent(std::string_view name);

  // Game operations (the event catalogue).
  static void OnLevelStarted(int level);
  static void OnLevelPassed(int level, float levelSpeed);
  static void OnLevelFailed(int level, std::string_view diedPieceName, float levelSpeed);
  static void OnBonusLevelStart(int level, int gemCount);
  static void OnBonusLevelEnd(int level, int collectedGem, bool estimateBalanceValue);
  static void OnVideoEvent(std::string_view name, std::string_view adId, std::string_view extra = {});
  static void OnRewardedVideoShown();
  static void OnInterstitialVideoShown();
  static void OnBannerLoaded();
  /// `skinName` empty: no skin, nothing is sent.
  static void OnSkinSelected(std::optional<std::string_view> skinName);
  static void OnSkinPurchase(std::optional<std::string_view> skinName);
  static void OnRewardedShown(RewardType rewardType, std::optional<std::string_view> skinName,
                              bool fromSkinsMenu);
  static void OnRewardNotReady(RewardType type);
  static void OnConsentPopupShow();
  static void OnConsentGiven();
  static void OnConsentRefused();
  static void OnConsentWithdraw(std::string_view withdrawrResponse);

  /// The died-piece name as reported: cut at the first "(", every " #" replaced by "_".
  static std::string PieceNameForReport(std::string_view diedPieceName);
  /// Day number (since 2019-01-01) and second number (since 2020-01-01) of the local clock.
  static int TodayDayNumber();
  static int CurrentSecondNumber();
  /// The retention and returning-day bookkeeping of a hub start (public for tests).
  static void RunRetentionConversion();
  static void ProcessReturningDay();

  /// The current engine's queue.
  static const std::deque<QueuedEvent>& Queue();

 private:
  static void Counter(const char* key, std::initializer_list<int> positions);
  static void SendDirect(std::string_view firebaseName, std::string_view facebookName,
                         const EventParams& params, std::optional<float> valueToSum);
};

}  // namespace zarn
