/*
 * Simulates an ad service in memory: requests are decided at once, but their outcomes reach the
 * game as events posted through Answer. Load moves a unit from loading to ready, and Show spends
 * that ad and holds it in the single showing slot until Finish clears it. Delayed answers carry an
 * epoch, and where needed a generation number, so that a reset, a newer show or a close makes the
 * old ones do nothing. Everything lives in one State per engine, which the public functions read
 * and change. A load can succeed only after InitializeSdk has been answered.
 */
#include "sdk/ads/test_ad_network.h"

#include <deque>
#include <map>
#include <optional>
#include <random>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "sdk/build_settings.h"
#include "sdk/common/main_thread.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {

constexpr const char* kService = "ads";

struct UnitState {
  bool loading = false;
  bool ready = false;
};

struct State {
  TestAdNetwork::Events events;
  TestAdScript script;
  std::mt19937 rng{1};
  unsigned seededWith = 1;
  std::string sdkKey;
  bool initialized = false;
  bool initializing = false;
  // Indexed by the AdFormat value, so these slots must follow the enum's order; the banner has its
  // own state below. The transparent std::less<> lets find take a string_view without building a
  // string.
  std::map<std::string, UnitState, std::less<>> units[2];  // interstitial, rewarded
  std::deque<int> loadFailures[3];
  std::deque<int> showFailures[3];
  bool consent = false;
  std::optional<TestAdNetwork::ShowingAd> showing;
  uint64_t showGeneration = 0;
  TestAdNetwork::BannerState banner;
  uint64_t bannerGeneration = 0;
  uint64_t epoch = 0;  // answers posted before a Reset are dropped
};

State& S() { return Engine::Get().State<State>(); }

double Now() {
  Engine* e = Engine::Current();
  return e ? e->TimeData().unscaledTime : 0;
}

const char* FormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::Banner:
      return "banner";
  }
  return "?";
}

/// Posts `fn` unless the network was reset in between.
template <class F>
void Answer(F fn, double delay = 0) {
  uint64_t epoch = S().epoch;
  MainThread::Post(
      [epoch, fn = std::move(fn)]() mutable {
        if (epoch == S().epoch) fn();
      },
      delay);
}

/// 0 when the load gets an ad, else the error code.
int DecideLoad(AdFormat format) {
  State& s = S();
  auto& failures = s.loadFailures[static_cast<int>(format)];
  // Scripted failures are used up oldest first and take no random draw, so they leave the
  // fill-rate sequence where it was.
  if (!failures.empty()) {
    int code = failures.front();
    failures.pop_front();
    return code;
  }
  if (s.seededWith != s.script.seed) {
    s.rng.seed(s.script.seed);
    s.seededWith = s.script.seed;
  }
  float draw = std::uniform_real_distribution<float>(0.0f, 1.0f)(s.rng);
  // With a fill rate of 0.25 a draw of 0.1 gets an ad and 0.6 does not; draws lie in [0, 1), so a
  // rate of 1 fills each load that gets here and 0 fills none.
  return draw < s.script.fillRate ? 0 : AdError::NoFill;
}

void Load(AdFormat format, std::string_view adUnitView) {
  State& s = S();
  // An owned copy, because the answer outlives this call and perhaps the characters behind the
  // view.
  std::string adUnit(adUnitView);
  ServiceLog::Append(kService, "load", {{"format", FormatName(format)}, {"ad_unit", adUnit}});
  auto& events = s.events;
  auto& failedEvent =
      format == AdFormat::Interstitial ? events.InterstitialLoadFailed : events.RewardedLoadFailed;
  if (!s.initialized) {
    Answer([&failedEvent, adUnit] { failedEvent.Invoke(adUnit, AdError::SdkNotInitialized); });
    return;
  }
  UnitState& unit = s.units[static_cast<int>(format)][adUnit];
  // A repeated request ends here without an event of its own: while loading, the pending answer
  // serves both, and a ready ad stays as it is.
  if (unit.loading || unit.ready) return;  // one ad per unit
  unit.loading = true;
  // The outcome is fixed now and only delivered later, so a failure scripted after this point hits
  // a later load.
  int code = DecideLoad(format);
  Answer(
      [format, adUnit, code] {
        UnitState& u = S().units[static_cast<int>(format)][adUnit];
        // Cleared before the events fire, so a failure handler can request the unit again at once.
        u.loading = false;
        auto& ev = S().events;
        ServiceLog::Append(kService, code ? "load_failed" : "loaded",
                           {{"format", FormatName(format)}, {"ad_unit", adUnit}, {"error", code}});
        if (code) {
          (format == AdFormat::Interstitial ? ev.InterstitialLoadFailed : ev.RewardedLoadFailed)
              .Invoke(adUnit, code);
        } else {
          // Set before the event, so a handler that shows the ad straight away finds it ready.
          u.ready = true;
          (format == AdFormat::Interstitial ? ev.InterstitialLoaded : ev.RewardedLoaded).Invoke(adUnit);
        }
      },
      s.script.loadLatency);
}

void Finish(uint64_t generation) {
  State& s = S();
  if (!s.showing || s.showGeneration != generation) return;
  // The slot is emptied before the hidden event, so a handler can start the next ad; the copy
  // keeps the unit's name for the event.
  TestAdNetwork::ShowingAd ad = *s.showing;
  s.showing.reset();
  ServiceLog::Append(kService, "hidden", {{"format", FormatName(ad.format)}, {"ad_unit", ad.adUnit}});
  (ad.format == AdFormat::Interstitial ? s.events.InterstitialHidden : s.events.RewardedHidden)
      .Invoke(ad.adUnit);
}

void GrantReward(uint64_t generation) {
  State& s = S();
  if (!s.showing || s.showGeneration != generation) return;
  s.showing->rewardGranted = true;
  std::string adUnit = s.showing->adUnit;
  // A copy, so a handler that changes the script's reward does not alter what the remaining
  // handlers receive.
  AdReward reward = s.script.reward;
  ServiceLog::Append(kService, "reward",
                     {{"ad_unit", adUnit}, {"label", reward.label}, {"amount", reward.amount}});
  s.events.RewardedRewardReceived.Invoke(adUnit, reward);
  // Headless, the close follows as a separate answer after the reward event; an interactive ad
  // stays up until CloseAd.
  if (!s.script.interactive) Answer([generation] { Finish(generation); });
}

void Show(AdFormat format, std::string_view adUnitView) {
  State& s = S();
  std::string adUnit(adUnitView);
  ServiceLog::Append(kService, "show", {{"format", FormatName(format)}, {"ad_unit", adUnit}});
  auto& displayFailed =
      format == AdFormat::Interstitial ? s.events.InterstitialDisplayFailed : s.events.RewardedDisplayFailed;
  auto fail = [&](int code) {
    ServiceLog::Append(kService, "display_failed",
                       {{"format", FormatName(format)}, {"ad_unit", adUnit}, {"error", code}});
    Answer([&displayFailed, adUnit, code] { displayFailed.Invoke(adUnit, code); }, S().script.showLatency);
  };
  // Tested before the unit is looked at, so the refused unit keeps its loaded ad.
  if (s.showing) return fail(AdError::FullscreenAdAlreadyShowing);
  UnitState& unit = s.units[static_cast<int>(format)][adUnit];
  if (!unit.ready) return fail(AdError::AdNotReady);
  unit.ready = false;  // an ad is shown once, even when it fails to display
  auto& failures = s.showFailures[static_cast<int>(format)];
  if (!failures.empty()) {
    int code = failures.front();
    failures.pop_front();
    return fail(code);
  }
  TestAdNetwork::ShowingAd ad;
  ad.format = format;
  ad.adUnit = adUnit;
  ad.startTime = Now() + s.script.showLatency;
  ad.duration = format == AdFormat::Interstitial ? s.script.interstitialDuration : s.script.rewardedDuration;
  ad.skipAfter = format == AdFormat::Interstitial ? s.script.interstitialSkipAfter : 0;
  // The slot is taken now, not at "displayed", so input is blocked and a second show refused
  // during the latency too.
  s.showing = ad;
  uint64_t generation = ++s.showGeneration;
  Answer(
      [format, adUnit, generation] {
        State& st = S();
        if (!st.showing || st.showGeneration != generation) return;
        st.showing->displayed = true;
        ServiceLog::Append(kService, "displayed", {{"format", FormatName(format)}, {"ad_unit", adUnit}});
        auto& ev = st.events;
        (format == AdFormat::Interstitial ? ev.InterstitialDisplayed : ev.RewardedDisplayed).Invoke(adUnit);
      },
      s.script.showLatency);
  // Counted from the show, not from "displayed": a latency of 0.5 and a duration of 5 end the ad
  // after 5.5 seconds. The reward answer is posted in both modes, the timed interstitial close
  // only headless.
  const double end = s.script.showLatency + ad.duration;
  if (format == AdFormat::Rewarded) {
    Answer([generation] { GrantReward(generation); }, end);
  } else if (!s.script.interactive) {
    Answer([generation] { Finish(generation); }, end);
  }
}

void StartBannerLoad() {
  State& s = S();
  // The newest load wins: creating the banner again raises the number, and the earlier load's
  // answer is dropped.
  uint64_t generation = ++s.bannerGeneration;
  int code = DecideLoad(AdFormat::Banner);
  Answer(
      [generation, code] {
        State& st = S();
        if (generation != st.bannerGeneration || !st.banner.created) return;
        std::string adUnit = st.banner.adUnit;
        ServiceLog::Append(kService, code ? "load_failed" : "loaded",
                           {{"format", "banner"}, {"ad_unit", adUnit}, {"error", code}});
        if (code) {
          // Each retry asks DecideLoad again. With default settings and two scripted failures, the
          // load fails after about 0.5 and 11 seconds and succeeds after about 21.5.
          st.events.BannerLoadFailed.Invoke(adUnit, code);
          // The service keeps trying by itself; the game cannot ask it to.
          Answer([] { StartBannerLoad(); }, st.script.bannerRetrySeconds);
        } else {
          st.banner.loaded = true;
          st.events.BannerLoaded.Invoke(adUnit);
        }
      },
      s.script.loadLatency);
}

}  // namespace

TestAdNetwork::Events& TestAdNetwork::On() { return S().events; }
TestAdScript& TestAdNetwork::Script() { return S().script; }

void TestAdNetwork::FailNextLoads(AdFormat format, int count, int errorCode) {
  for (int i = 0; i < count; ++i) S().loadFailures[static_cast<int>(format)].push_back(errorCode);
}

void TestAdNetwork::FailNextShows(AdFormat format, int count, int errorCode) {
  for (int i = 0; i < count; ++i) S().showFailures[static_cast<int>(format)].push_back(errorCode);
}

void TestAdNetwork::Reset() {
  // The epoch is carried over the wipe and raised: a fresh State starts at 0, which could match
  // answers still waiting from before.
  uint64_t epoch = S().epoch + 1;
  S() = State();
  S().epoch = epoch;
}

void TestAdNetwork::SetSdkKey(std::string_view key) {
  S().sdkKey = std::string(key);
  Log::Info("TestAdNetwork", "SDK key set: " + MaskSecret(key));
}

void TestAdNetwork::InitializeSdk() {
  State& s = S();
  if (s.initialized || s.initializing) return;
  if (s.sdkKey.empty()) Log::Warning("TestAdNetwork", "Initialising without an SDK key");
  s.initializing = true;
  ServiceLog::Append(kService, "initialize", {{"sdk_key", MaskSecret(s.sdkKey)}});
  Answer(
      [] {
        S().initializing = false;
        S().initialized = true;
        S().events.SdkInitialized.Invoke();
      },
      s.script.initLatency);
}

bool TestAdNetwork::IsInitialized() { return S().initialized; }

bool TestAdNetwork::IsInterstitialReady(std::string_view adUnit) {
  auto& m = S().units[0];
  auto it = m.find(adUnit);
  return it != m.end() && it->second.ready;
}
void TestAdNetwork::LoadInterstitial(std::string_view adUnit) { Load(AdFormat::Interstitial, adUnit); }
void TestAdNetwork::ShowInterstitial(std::string_view adUnit) { Show(AdFormat::Interstitial, adUnit); }

bool TestAdNetwork::IsRewardedAdReady(std::string_view adUnit) {
  auto& m = S().units[1];
  auto it = m.find(adUnit);
  return it != m.end() && it->second.ready;
}
void TestAdNetwork::LoadRewardedAd(std::string_view adUnit) { Load(AdFormat::Rewarded, adUnit); }
void TestAdNetwork::ShowRewardedAd(std::string_view adUnit) { Show(AdFormat::Rewarded, adUnit); }

void TestAdNetwork::CreateBanner(std::string_view adUnit, BannerPosition position) {
  State& s = S();
  ServiceLog::Append(kService, "banner_create", {{"ad_unit", std::string(adUnit)}});
  s.banner.adUnit = std::string(adUnit);
  s.banner.position = position;
  s.banner.created = true;
  // Visibility and background are left alone, so a ShowBanner made before this call still counts.
  s.banner.loaded = false;
  // This failure is reported once and schedules no retry; the game has to call CreateBanner again
  // after initialisation.
  if (!s.initialized) {
    std::string unit(adUnit);
    Answer([unit] { S().events.BannerLoadFailed.Invoke(unit, AdError::SdkNotInitialized); });
    return;
  }
  StartBannerLoad();
}

void TestAdNetwork::SetBannerBackgroundColor(std::string_view, Color color) { S().banner.background = color; }

void TestAdNetwork::ShowBanner(std::string_view) { S().banner.visible = true; }

void TestAdNetwork::HideBanner(std::string_view) { S().banner.visible = false; }

ConsentDialogState TestAdNetwork::GetConsentDialogState() { return S().script.consentDialogState; }

void TestAdNetwork::SetHasUserConsent(bool consent) {
  S().consent = consent;
  ServiceLog::Append(kService, "user_consent", {{"consent", consent}});
}

bool TestAdNetwork::HasUserConsent() { return S().consent; }

const TestAdNetwork::ShowingAd* TestAdNetwork::Showing() { return S().showing ? &*S().showing : nullptr; }

double TestAdNetwork::CountdownRemaining() {
  const ShowingAd* ad = Showing();
  if (!ad) return 0;
  double target = ad->format == AdFormat::Interstitial ? ad->skipAfter : ad->duration;
  // Just after a show with a latency of 1 the start lies ahead, so an interstitial with a 3 second
  // skip reads 4; 1.2 seconds after its start it reads 1.8.
  double left = target - (Now() - ad->startTime);
  return left > 0 ? left : 0;
}

bool TestAdNetwork::BlocksInput() { return S().showing.has_value(); }

bool TestAdNetwork::CanClose() {
  const ShowingAd* ad = Showing();
  if (!ad) return false;
  if (ad->format == AdFormat::Rewarded) return ad->rewardGranted;
  return CountdownRemaining() <= 0;
}

void TestAdNetwork::CloseAd() {
  State& s = S();
  if (!s.showing) return;
  // An interstitial has no close button before its countdown ends; a rewarded video can be
  // abandoned at any time, without its reward.
  if (s.showing->format == AdFormat::Interstitial && !CanClose()) return;
  // A second close before Finish runs outdates the first one's answer too, so one hidden event is
  // sent. Until then the ad still counts as showing.
  uint64_t generation = ++s.showGeneration;  // cancels a pending reward or timed close
  Answer([generation] { Finish(generation); });
}

const TestAdNetwork::BannerState& TestAdNetwork::Banner() { return S().banner; }

}  // namespace zarn::sdk
