/*
 * Sends the game's events to Firebase and Facebook by two routes. The Log overloads that take a
 * name with a flag or a key and value queue the event until both services are ready; SendDirect
 * and the overload taking a parameter pointer send at once and queue nothing. Awake brings up
 * Facebook, then Start looks up the Firebase component, reports the day-based events and starts
 * the repeated CheckQueue that empties the queue. Counters and day marks live in Prefs, while the
 * queue, the Firebase reference and the throttle time are per engine.
 */
#include "services/analytics.h"

#include <cstdio>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "sdk/common/local_time.h"
#include "sdk/facebook/facebook_sdk.h"
#include "sdk/gameanalytics/game_analytics_sdk.h"
#include "services/game_context.h"
#include "services/kovel_firebase.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Analytics);

namespace {

struct HubState {
  std::deque<Analytics::QueuedEvent> q;
  Ref<KovelFirebase> firebase;
  // Starts at 0, so OnRewardNotReady also stays silent until one cooldown has passed since
  // startup.
  float lastRewardedNotReadySentTime = 0;
};

// One hub per engine: a replay or a test beside the game keeps its own queue and throttle.
HubState& H() { return Engine::Get().State<HubState>(); }

struct Mapping {
  const char* own;
  const char* facebook;
};
// Own events that Facebook also gets under one of its predefined names. FbLogEvent sends the
// predefined event in addition to the own one, not instead of it.
constexpr Mapping kFbAppEventMapping[] = {
    {"RetentionD1", "fb_mobile_content_view"},         {"shop_open", "fb_mobile_add_to_cart"},
    {"RewardedCount3", "fb_mobile_add_to_wishlist"},   {"RetentionD2", "fb_mobile_complete_registration"},
    {"InterstitialCount5", "fb_mobile_rate"},          {"Level5Passed", "fb_mobile_tutorial_completion"},
    {"RetentionD3", "fb_mobile_initiated_checkout"},   {"RetentionD7", "fb_mobile_add_payment_info"},
    {"ReturningD1", "fb_mobile_level_achieved"},       {"ReturningD2", "fb_mobile_spent_credits"},
    {"ReturningD3", "fb_mobile_achievement_unlocked"},
};

nlohmann::json ToFacebook(const EventParams* params) {
  // A JSON null stands for "no parameters", which LogAppEvent turns into an empty object.
  if (!params) return nullptr;
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : *params) {
    std::visit(
        [&, key = k](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, RewardType>) {
            out[key] = RewardTypeName(x);  // the SDK takes objects and sends their text
          } else {
            out[key] = x;
          }
        },
        v);
  }
  return out;
}

// Builds the text for the debug line, for example "[level, 3], [speed, 1.5]".
std::string JoinPairs(const EventParams& params) {
  std::string out;
  for (const auto& [k, v] : params) {
    if (!out.empty()) out += ", ";
    out += "[" + k + ", " + ToText(v) + "]";
  }
  return out;
}

int CurrentLevel() { return GameContext::CurrentLevel(); }

}  // namespace

std::string ToText(const AnalyticsValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return x;
        } else if constexpr (std::is_same_v<T, RewardType>) {
          return RewardTypeName(x);
        } else if constexpr (std::is_floating_point_v<T>) {
          char buf[32];
          // %g keeps six significant digits and drops trailing zeros: 1.5 gives "1.5", 1234567
          // gives "1.23457e+06".
          std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
          return buf;
        } else {
          return std::to_string(x);
        }
      },
      v);
}

// ---- hub lifecycle ----

void Analytics::Awake() {
  // Facebook's state belongs to the engine, so a hub that wakes later in the same engine can find
  // it initialised and only has to activate the app.
  if (sdk::FacebookSdk::IsInitialized()) {
    sdk::FacebookSdk::ActivateApp();
    CheckQueue();
    return;
  }
  // The callback captures nothing and calls only static functions, so it does not depend on this
  // component still existing when the answer arrives.
  sdk::FacebookSdk::Init([] {
    sdk::FacebookSdk::ActivateApp();
    FbLogEvent("fb_mobile_activate_app", nullptr);
    zarn::Log::Info("Facebook On Init Completed");
    CheckQueue();
  });
}

void Analytics::Start() {
  // Must come before the day-based reports below: they test IsFirebaseReady, which reads this
  // reference.
  H().firebase = Engine::Get().FindObjectOfType<KovelFirebase>();
  sdk::GameAnalyticsSdk::Initialize();
  RunRetentionConversion();
  ProcessReturningDay();
  // When Facebook answers before Firebase, the one CheckQueue call in its callback finds Firebase
  // not ready and returns. This repeated check sends the waiting events later.
  KovelCoroutine::RunRepeated(this, 1, 10, [] { CheckQueue(); });
}

// ---- core sending ----

bool Analytics::IsFirebaseReady() {
  KovelFirebase* f = H().firebase.Get();
  return f && f->IsInit();
}

bool Analytics::IsFacebookReady() { return sdk::FacebookSdk::IsInitialized(); }

// Sends to whichever service is ready now, and an event sent while Facebook is not ready is not
// kept for it. The overloads that queue and CheckQueue therefore test both services before they
// call this. `addLevel` has an effect only together with `paramDict`.
void Analytics::Log(std::string_view name, const EventParams* paramDict, bool addLevel) {
  if (paramDict) {
    // Works on a copy, so adding the level leaves the caller's parameters unchanged.
    EventParams params = *paramDict;
    if (addLevel) params.Set("level", CurrentLevel());
    zarn::Log::Debug("<color=cyan>[Analytics]</color> Sending " + std::string(name) + ", " +
                     JoinPairs(params));
    if (IsFirebaseReady()) H().firebase.Get()->LogEvent(name, ToFirebase(params));
    if (IsFacebookReady()) FbLogEvent(name, &params);
    return;
  }
  zarn::Log::Debug("[Analytics] Sending " + std::string(name));
  if (KovelFirebase* f = H().firebase.Get()) f->LogEvent(name, {}, std::nullopt);
  if (IsFacebookReady()) FbLogEvent(name, nullptr);
}

void Analytics::Log(std::string_view name, bool addLevel) {
  if (IsFirebaseReady() && IsFacebookReady()) {
    if (addLevel) return Log(name, "level", CurrentLevel());
    zarn::Log::Debug("Sending Analytics: " + std::string(name));
    FbLogEvent(name, nullptr);
    H().firebase.Get()->LogEvent(name, {}, std::nullopt);
    return;
  }
  if (addLevel) {
    // The level is read now, not when the queue is emptied: an event queued on level 3 still
    // reports 3 if it is sent during level 5.
    H().q.emplace_back(std::string(name), EventParams{{"level", CurrentLevel()}});
  } else {
    H().q.emplace_back(std::string(name), std::nullopt);
  }
}

void Analytics::Log(std::string_view name, std::string_view key, AnalyticsValue value) {
  EventParams params;
  params.Set(key, std::move(value));
  params.Set("level", CurrentLevel());
  // Passes false because the level is already among the parameters.
  if (IsFirebaseReady() && IsFacebookReady()) return Log(name, &params, false);
  zarn::Log::Debug("[Analytics] Adding " + std::string(name) +
                   " to queue, because FB or Firebase not init yet. \n" +
                   "FB:" + (IsFacebookReady() ? "True" : "False") +
                   " Firebase:" + (H().firebase.Get() ? "True" : "False"));
  H().q.emplace_back(std::string(name), std::move(params));
}

void Analytics::QueueLog(std::string_view name, std::optional<EventParams> paramDict) {
  H().q.emplace_back(std::string(name), std::move(paramDict));
}

// Waits for both services, so a queued event reaches both or stays queued. The order of arrival is
// kept.
void Analytics::CheckQueue() {
  if (!IsFirebaseReady() || !IsFacebookReady() || H().q.empty()) return;
  zarn::Log::Info("[Analytics] Starting to process queue");
  while (!H().q.empty()) {
    QueuedEvent e = std::move(H().q.front());
    // Removed before it is sent. The overload called next never queues, so each pass shortens the
    // queue and the loop ends.
    H().q.pop_front();
    Log(e.first, e.second ? &*e.second : nullptr, false);
  }
}

const char* Analytics::MappedFacebookEvent(std::string_view name) {
  for (const auto& m : kFbAppEventMapping)
    if (name == m.own) return m.facebook;
  return nullptr;
}

// A mapped name produces two Facebook events: the predefined one without parameters, then the own
// one with them. Only the predefined event for ShopOpen carries a value to sum.
void Analytics::FbLogEvent(std::string_view name, const EventParams* paramDict) {
  if (!IsFacebookReady()) return;
  if (const char* mapped = MappedFacebookEvent(name)) {
    std::optional<float> value;
    if (name == ShopOpen) value = 0.05f;
    sdk::FacebookSdk::LogAppEvent(mapped, value);
  }
  sdk::FacebookSdk::LogAppEvent(name, std::nullopt, ToFacebook(paramDict));
}

// Firebase parameters hold int64_t, double or text, so float widens to double and int32_t to
// int64_t.
std::vector<sdk::FirebaseParameter> Analytics::ToFirebase(const EventParams& paramDict) {
  std::vector<sdk::FirebaseParameter> out;
  out.reserve(paramDict.Size());
  for (const auto& [k, v] : paramDict) {
    if (const auto* d = std::get_if<double>(&v))
      out.push_back({k, *d});
    else if (const auto* f = std::get_if<float>(&v))
      out.push_back({k, static_cast<double>(*f)});
    else if (const auto* s = std::get_if<std::string>(&v))
      out.push_back({k, *s});
    else if (const auto* l = std::get_if<int64_t>(&v))
      out.push_back({k, *l});
    else if (const auto* i = std::get_if<int32_t>(&v))
      out.push_back({k, static_cast<int64_t>(*i)});
    // Anything else (a reward type) has no Firebase form and is dropped.
  }
  return out;
}

// For events that are worth sending only now: a service that is not ready misses the event. The
// Facebook name skips the mapping table, `valueToSum` goes to Facebook alone, and the level must
// already be in `params`.
void Analytics::SendDirect(std::string_view firebaseName, std::string_view facebookName,
                           const EventParams& params, std::optional<float> valueToSum) {
  if (IsFirebaseReady()) H().firebase.Get()->LogEvent(firebaseName, ToFirebase(params));
  if (IsFacebookReady()) sdk::FacebookSdk::LogAppEvent(facebookName, valueToSum, ToFacebook(&params));
}

// Adds one to a stored count and logs an event when the count before this call is in `positions`.
// With {4, 9, 24, 49} the fifth call reads 4, stores 5 and logs the key followed by "5"; the sixth
// reads 5 and logs nothing. Positions are therefore one less than the number in the event name.
void Analytics::Counter(const char* key, std::initializer_list<int> positions) {
  int value = Prefs::GetInt(key, 0);
  Prefs::SetInt(key, value + 1);
  for (int p : positions)
    if (p == value) return Log(std::string(key) + std::to_string(value + 1), true);
}

// ---- the catalogue ----

void Analytics::OnLevelStarted(int level) {
  SendDirect(sdk::FirebaseAnalytics::kEventLevelStart, LevelStarted, {{"level", level}}, std::nullopt);
  Counter(LevelStartConversion, {4, 9, 24, 49});
}

void Analytics::OnLevelPassed(int level, float levelSpeed) {
  SendDirect(sdk::FirebaseAnalytics::kEventLevelEnd, LevelPassed, {{"level", level}, {"speed", levelSpeed}},
             std::nullopt);
  // Sent to Facebook alone, with the level under its own key "fb_level".
  if (IsFacebookReady())
    sdk::FacebookSdk::LogAppEvent("fb_mobile_level_achieved", std::nullopt, {{"fb_level", level}});
  const char* milestone = nullptr;
  // Levels count from 0, so passing level 0 is the first level passed and passing level 9 the
  // tenth.
  switch (level) {
    case 0:
      milestone = FirstLevelPassed;
      break;
    case 2:
      milestone = ThirdLevelPassed;
      break;
    case 4:
      milestone = FifthLevelPassed;
      break;
    case 6:
      milestone = SeventhLevelPassed;
      break;
    case 9:
      milestone = TenthLevelPassed;
      break;
    case 19:
      milestone = TwentiethLevelPassed;
      break;
    case 49:
      milestone = FiftiethLevelPassed;
      break;
    default:
      break;
  }
  // Unlike the events above, a milestone goes through Log and waits in the queue if a service is
  // not ready. Its "level" is CurrentLevel(), not the `level` argument.
  if (milestone) Log(milestone, true);
}

// Cuts the name at the first "(" and turns each " #" into "_": "Piece #3(Clone)" becomes "Piece
// #3" and then "Piece_3". A space or "#" on its own stays, and a name without "(" is kept to its
// end.
std::string Analytics::PieceNameForReport(std::string_view diedPieceName) {
  std::string name(diedPieceName.substr(0, diedPieceName.find('(')));
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ' ' && i + 1 < name.size() && name[i + 1] == '#') {
      out += '_';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

void Analytics::OnLevelFailed(int level, std::string_view diedPieceName, float levelSpeed) {
  SendDirect("level_failed", LevelFailed,
             {{"level", level}, {"piece", PieceNameForReport(diedPieceName)}, {"speed", levelSpeed}},
             std::nullopt);
}

void Analytics::OnBonusLevelStart(int /*level*/, int gemCount) {
  SendDirect("BonusLevelStart", "BonusLevelStart",
             {{"level", CurrentLevel()}, {"gem_count", gemCount}, {"gem_balance", GameContext::SavedGems()}},
             1.0f);
}

void Analytics::OnBonusLevelEnd(int /*level*/, int collectedGem, bool estimateBalanceValue) {
  // With 120 gems saved and 30 collected, the reported balance is 150 when `estimateBalanceValue`
  // is set and 120 otherwise.
  int balance = GameContext::SavedGems() + (estimateBalanceValue ? collectedGem : 0);
  SendDirect("BonusLevelEnd", "BonusLevelEnd",
             {{"level", CurrentLevel()}, {"collected_gem", collectedGem}, {"gem_balance", balance}}, 1.0f);
}

void Analytics::OnVideoEvent(std::string_view name, std::string_view adId, std::string_view extra) {
  EventParams params{{"adId", std::string(adId)}, {"level", CurrentLevel()}};
  // The "data" key is left out when there is nothing to report, rather than sent empty.
  if (!extra.empty()) params.Set("data", std::string(extra));
  SendDirect(name, name, params, 1.0f);
}

void Analytics::OnRewardedVideoShown() {
  OnVideoEvent(VideoShown, RewardedString);
  // Logs a conversion event for the first, second, third and fifth rewarded video, with the
  // suffixes 1, 2, 3 and 5.
  Counter(RewardedConversion, {0, 1, 2, 4});
}

void Analytics::OnInterstitialVideoShown() {
  OnVideoEvent(VideoShown, InterstitialString);
  Counter(InterstitialConversion, {4, 9, 24});
}

void Analytics::OnBannerLoaded() { OnVideoEvent(VideoShown, BannerString); }

void Analytics::OnSkinSelected(std::optional<std::string_view> skinName) {
  // No name means no event; an empty name is still reported.
  if (!skinName) return;
  SendDirect("SkinSelected", "SkinSelected",
             {{"skin_name", std::string(*skinName)}, {"level", CurrentLevel()}}, 1.0f);
}

void Analytics::OnSkinPurchase(std::optional<std::string_view> skinName) {
  if (!skinName) return;
  SendDirect("SkinPurchase", "SkinPurchase",
             {{"skin_name", std::string(*skinName)},
              {"level", CurrentLevel()},
              {"gem_balance", GameContext::SavedGems()}},
             1.0f);
}

void Analytics::OnRewardedShown(RewardType rewardType, std::optional<std::string_view> skinName,
                                bool fromSkinsMenu) {
  std::string source;
  switch (rewardType) {
    case RewardType::Continue:
      source = "second_chance";
      break;
    case RewardType::Skin:
      source = fromSkinsMenu ? "skin_page" : "skin_level_end";
      break;
    case RewardType::GemMultiplier:
      // A multiplier of 3 is reported as "gem_multiplier_3", so each multiplier is a source of its
      // own.
      source = "gem_multiplier_" + std::to_string(GameContext::GemMultiplier());
      break;
  }
  EventParams params{
      {"source", source}, {"level", CurrentLevel()}, {"gem_balance", GameContext::SavedGems()}};
  // Only skin rewards carry this key; a missing name is sent as empty text, so the key is present
  // for each of them.
  if (rewardType == RewardType::Skin) params.Set("skin_name", std::string(skinName.value_or("")));
  SendDirect("RewardedShown", "RewardedShown", params, 1.0f);
}

void Analytics::OnRewardNotReady(RewardType type) {
  float t = static_cast<float>(Time::RealtimeSinceStartup());
  // One time is shared by all reward types, so a report for one type also silences the others
  // until the cooldown ends.
  if (t < H().lastRewardedNotReadySentTime + RewardedNotReadyEventCooldown) return;
  H().lastRewardedNotReadySentTime = t;
  // Facebook gets the type as text. Firebase gets the event without it, since ToFirebase drops
  // reward types.
  Log(RewardedNotReady, "type", type);
}

void Analytics::OnConsentPopupShow() {
  SendDirect(ConsentPopup, ConsentPopup, {{"level", CurrentLevel()}}, 1.0f);
}

void Analytics::OnConsentGiven() {
  SendDirect(ConsentGiven, ConsentGiven, {{"level", CurrentLevel()}}, 1.0f);
}

void Analytics::OnConsentRefused() {
  SendDirect(ConsentRefused, ConsentRefused, {{"level", CurrentLevel()}}, 1.0f);
}

void Analytics::OnConsentWithdraw(std::string_view withdrawrResponse) {
  SendDirect(ConsentWithdraw, ConsentWithdraw,
             {{"level", CurrentLevel()}, {"withdraw_response", std::string(withdrawrResponse)}}, 1.0f);
}

// ---- days ----

int Analytics::TodayDayNumber() {
  // Calendar days since 1 January 2019, which is day 0; 1 January 2020 is day 365. Two launches on
  // either side of midnight are one day apart.
  return static_cast<int>(sdk::LocalClock::Now().DayNumber() - sdk::DaysFromCivil(2019, 1, 1));
}

int Analytics::CurrentSecondNumber() {
  // Counts from 2020 so the result fits an int for about 68 years; midnight on 2 January 2020
  // gives 86400.
  return static_cast<int>(sdk::LocalClock::Now().SecondNumber() - sdk::DaysFromCivil(2020, 1, 1) * 86400);
}

// The first run stores the day and reports nothing. With first day 100, a launch on day 102 gives
// a difference of 2 and the event name ending in "2".
void Analytics::RunRetentionConversion() {
  int d = TodayDayNumber();
  int first = Prefs::GetInt(RetentionConversion, -1);
  if (first == -1) {
    Prefs::SetInt(RetentionConversion, d);
    return;
  }
  int diff = d - first;
  // The last difference is stored, so further launches on the same day report nothing.
  if (Prefs::GetInt(RetentionDiffKey, -1) == diff) return;
  Prefs::SetInt(RetentionDiffKey, diff);
  if (diff < 1 || diff > 3) return;
  std::string name = std::string(RetentionConversion) + std::to_string(diff);
  if (IsFirebaseReady() && IsFacebookReady()) {
    Log(name, true);
  } else {
    H().q.emplace_back(name, std::nullopt);
  }
}

// Counts up to three returns, each at least 24 hours after the last one counted, whatever the
// calendar day. The stored count is -1 before the first run, 0 after it, and 3 once finished.
void Analytics::ProcessReturningDay() {
  int r = Prefs::GetInt(Returning, -1);
  int last = Prefs::GetInt(ReturningdaylastKey, -1);
  if (r == 3) return;
  int s = CurrentSecondNumber();
  if (r == -1) {
    Prefs::SetInt(Returning, 0);
    Prefs::SetInt(ReturningdaylastKey, s);
    return;
  }
  // Widened to 64 bits so the subtraction cannot overflow. With 1000 stored, 87399 is too early
  // and 87400 counts; the new time then starts the next 24 hours.
  if (static_cast<int64_t>(s) - last >= 86400) {
    Prefs::SetInt(Returning, r + 1);
    Prefs::SetInt(ReturningdaylastKey, s);
    Log(std::string(Returning) + std::to_string(r + 1), true);
  }
}

const std::deque<Analytics::QueuedEvent>& Analytics::Queue() { return H().q; }

}  // namespace zarn
