/*
 * Drives the interstitial, rewarded and banner ads of the ad network and passes their outcome to
 * the game as events. InitSdk comes first: it creates the show rules and, once the network reports
 * itself initialised, subscribes the handlers and completes its task; LoadAds then starts the
 * loading. The show methods only ask the network, and the On... handlers carry on from there by
 * raising game events, updating the rules and requesting the next ad. RetriedOnce, shared by the
 * offer, show and level methods, limits continuing by video to once per attempt.
 */
#include "ads/video_ads_max.h"

#include "ads/ad_notifications.h"
#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "sdk/build_settings.h"
#include "services/analytics.h"
#include "services/game_context.h"
#include "util/game_events.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(VideoAdsMax);

const std::string VideoAdsMax::BannerAdUnit{sdk::build::kBannerAdUnit};
const std::string VideoAdsMax::InterstitialAdUnit{sdk::build::kInterstitialAdUnit};
const std::string VideoAdsMax::RewardedAdUnit{sdk::build::kRewardedAdUnit};

using sdk::TestAdNetwork;

namespace {
// Returns the closure that undoes the subscription. It holds a reference to the event, so the
// event must outlive it.
template <class Event, class Fn>
std::function<void()> Subscribe(Event& event, Fn fn) {
  int id = event.Add(std::move(fn));
  return [&event, id] { event.Remove(id); };
}
}  // namespace

VideoAdsMax::~VideoAdsMax() { Unsubscribe(); }

// Clearing the list makes a second call harmless, which lets both Subscribe and the destructor
// call it freely.
void VideoAdsMax::Unsubscribe() {
  for (auto& u : _unsubscribe) u();
  _unsubscribe.clear();
}

ServiceTaskPtr VideoAdsMax::InitSdk() {
  _rules = std::make_unique<VideoAdRules>();
  // In the order of SetRules: 45 seconds between interstitials, 45 after a rewarded video, 3
  // finished games, and 30 seconds before the session's first interstitial.
  _rules->SetRules(45, 45, 3, 30);
  auto task = std::make_shared<ServiceTask>();
  Ref<VideoAdsMax> self(this);
  auto& initialised = TestAdNetwork::On().SdkInitialized;
  // The handler has to remove itself, but its id is known only after Add returns; the shared int
  // lets the id be filled in afterwards.
  auto id = std::make_shared<int>(-1);
  *id = initialised.Add([self, task, id, &initialised] {
    initialised.Remove(*id);
    VideoAdsMax* me = self.Get();
    // Failing the task lets whoever waits on it go on, instead of leaving it pending for a
    // component that is gone.
    if (!me) return task->Fail("VideoAdsMax was destroyed before the ad service initialised");
    me->Subscribe();
    task->Complete(true);
  });
  // The handler is already in place at this point, so a notification raised during InitializeSdk
  // itself is not missed.
  TestAdNetwork::SetSdkKey(sdk::build::kAdSdkKey);
  TestAdNetwork::InitializeSdk();
  return task;
}

void VideoAdsMax::Subscribe() {
  Unsubscribe();
  auto& on = TestAdNetwork::On();
  Ref<VideoAdsMax> self(this);
  // Handlers go through the Ref: a notification can arrive after the component is gone.
  auto with = [self](auto member) {
    // The generic argument list lets one wrapper serve handlers with and without an error code or
    // reward.
    return [self, member](auto&&... args) {
      if (VideoAdsMax* me = self.Get()) (me->*member)(args...);
    };
  };
  // Qualified because the member function Subscribe hides the free one inside this class.
  _unsubscribe.push_back(zarn::Subscribe(on.InterstitialLoaded, with(&VideoAdsMax::OnInterstitialReady)));
  _unsubscribe.push_back(zarn::Subscribe(on.InterstitialLoadFailed, with(&VideoAdsMax::OnInterstitialFail)));
  _unsubscribe.push_back(
      zarn::Subscribe(on.InterstitialDisplayFailed, with(&VideoAdsMax::OnInterstitialFailToShow)));
  _unsubscribe.push_back(zarn::Subscribe(on.InterstitialHidden, with(&VideoAdsMax::OnInterstitialDismiss)));
  _unsubscribe.push_back(zarn::Subscribe(on.InterstitialDisplayed, with(&VideoAdsMax::OnInterstitialShown)));
  _unsubscribe.push_back(zarn::Subscribe(on.RewardedLoaded, with(&VideoAdsMax::OnRewardedReady)));
  _unsubscribe.push_back(zarn::Subscribe(on.RewardedLoadFailed, with(&VideoAdsMax::OnRewardedLoadFail)));
  _unsubscribe.push_back(zarn::Subscribe(on.RewardedDisplayFailed, with(&VideoAdsMax::OnRewardedFailToShow)));
  _unsubscribe.push_back(zarn::Subscribe(on.RewardedDisplayed, with(&VideoAdsMax::OnRewardedShown)));
  _unsubscribe.push_back(zarn::Subscribe(on.RewardedHidden, with(&VideoAdsMax::OnRewardedDismiss)));
  _unsubscribe.push_back(zarn::Subscribe(on.RewardedRewardReceived, with(&VideoAdsMax::OnRewardedComplete)));
  _unsubscribe.push_back(zarn::Subscribe(on.BannerLoaded, with(&VideoAdsMax::OnBannerReady)));
  _unsubscribe.push_back(zarn::Subscribe(on.BannerLoadFailed, with(&VideoAdsMax::OnBannerFail)));
}

// The requests are staggered: the interstitial at once, the rewarded video after a delay of 1 and
// the banner step after 2.
void VideoAdsMax::LoadAds() {
  _interstitialLevelDelay = 1;
  LoadInterstitial(InterstitialAdUnit);
  KovelCoroutine::RunDelayed(this, 1, [this] { LoadRewardedVideo(RewardedAdUnit); });
  TestAdNetwork::CreateBanner(BannerAdUnit, sdk::BannerPosition::BottomCenter);
  TestAdNetwork::SetBannerBackgroundColor(BannerAdUnit, Color::White());
  KovelCoroutine::RunDelayed(this, 2, [this] { LoadBanner(); });
}

void VideoAdsMax::LoadInterstitial(const std::string& adUnit) {
  Log::Info("[VideoAdsMax] Load Interstitial");
  if (TestAdNetwork::IsInterstitialReady(adUnit)) {
    Log::Info("[VideoAdsMax] Interstitial already loaded.");
    return;
  }
  TestAdNetwork::LoadInterstitial(adUnit);
  // Stays set until the network reports the ad loaded, failed to load or failed to display.
  // Meanwhile ShowInterstitial does not send a second request.
  _isInterstitialRequested = true;
}

void VideoAdsMax::LoadRewardedVideo(const std::string& adUnit) {
  Log::Info("[VideoAdsMax] Load RewardedVideo");
  if (TestAdNetwork::IsRewardedAdReady(adUnit)) {
    Log::Info("[VideoAdsMax] Rewarded is ready. Not loading.");
    return;
  }
  TestAdNetwork::LoadRewardedAd(adUnit);
}

// Requests nothing: the banner is created in LoadAds and shown by OnBannerReady.
void VideoAdsMax::LoadBanner() {
  Log::Info("[VideoAdsMax] Load Banner. (not applicable with max mediation)");
}

// Three gates in turn: the level, the rules, then a loaded ad. True means the network was asked to
// show; whether the ad appeared is reported through OnInterstitialShown or
// OnInterstitialFailToShow.
bool VideoAdsMax::ShowInterstitial() {
  Log::Info("[VideoAdsMax] Show Interstitial");
  int level = GameContext::CurrentLevel();
  // With a minimum of 1, level 0 is refused and level 1 goes on. A negative level is not held
  // back.
  if (level >= 0 && level < _interstitialLevelDelay) {
    Log::Info("[ShowInterstitial] Not showing interstitial. Min Level is " +
              std::to_string(_interstitialLevelDelay) + ".");
    return false;
  }
  // Without rules, that is before InitSdk, no interstitial is shown.
  if (!_rules || !_rules->ShouldShowInterstitial()) {
    Log::Info(std::string("[ShowInterstitial] Not showing interstitial. IsRulesNull=") +
              (_rules ? "False" : "True"));
    return false;
  }
  if (TestAdNetwork::IsInterstitialReady(InterstitialAdUnit)) {
    Log::Info("[ShowInterstitial] Interstitial loaded. Showing.");
    TestAdNetwork::ShowInterstitial(InterstitialAdUnit);
    return true;
  }
  Log::Info("[ShowInterstitial] Don't have interstitial video to show.");
  if (!_isInterstitialRequested) {
    Log::Info("[ShowInterstitial] Have not requested before, so fetching new interstitial.");
    LoadInterstitial(InterstitialAdUnit);
  } else {
    Log::Info("[ShowInterstitial] Already requested fetching new interstitial.");
  }
  return false;
}

void VideoAdsMax::OnInterstitialReady(const std::string&) {
  Log::Info("[VideoAdsMax] OnInterstitialReady");
  _isInterstitialRequested = false;
}

void VideoAdsMax::OnInterstitialFail(const std::string& adUnit, int errorCode) {
  Log::Info("[VideoAdsMax] OnInterstitialFail: " + adUnit + ". Error code: " + std::to_string(errorCode));
  _isInterstitialRequested = false;
  // The ad unit is captured by value, because the handler's reference need not last until the
  // delayed call.
  KovelCoroutine::RunDelayed(this, InterstitialLoadInterval, [this, adUnit] { LoadInterstitial(adUnit); });
}

void VideoAdsMax::OnInterstitialFailToShow(const std::string&, int errorCode) {
  Log::Info("[VideoAdsMax] OnInterstitialFailToShow: $" + std::to_string(errorCode));
  _isInterstitialRequested = false;
  GameEvents::Raise({GameEventKind::InterstitialFailedToShow});  // a result screen waiting moves on
  LoadInterstitial(InterstitialAdUnit);
}

// The game event goes out when the ad appears, not when it closes; closing is handled in
// OnInterstitialDismiss.
void VideoAdsMax::OnInterstitialShown(const std::string&) {
  Log::Info("[VideoAdsMax] OnInterstitialShow");
  GameEvents::Raise({GameEventKind::InterstitialFinished});
  Analytics::OnInterstitialVideoShown();
}

void VideoAdsMax::OnInterstitialDismiss(const std::string& adUnitId) {
  Log::Info("[VideoAdsMax] OnInterstitialDismiss");
  // The rules hear of an interstitial when it is closed, not when it is displayed.
  if (_rules) _rules->OnInterstitialWatched();
  LoadInterstitial(adUnitId);
}

bool VideoAdsMax::ShouldOfferRewardedVideo(RewardType) {
  return !RetriedOnce() && TestAdNetwork::IsRewardedAdReady(RewardedAdUnit);
}

bool VideoAdsMax::ShowRewarded(RewardType rewardType) {
  Log::Info("[VideoAdsMax] Show RewardedVideo");
  bool ready = TestAdNetwork::IsRewardedAdReady(RewardedAdUnit);
  bool shown = false;
  // Only Continue spends the single retry; other reward types need just a loaded ad.
  if (rewardType == RewardType::Continue) {
    if (ready && !RetriedOnce()) {
      RetriedOnce() = true;
      shown = true;
    }
  } else {
    shown = ready;
  }
  if (shown) {
    TestAdNetwork::ShowRewardedAd(RewardedAdUnit);
    return true;
  }
  Log::Info("[VideoAdsMax] Don't have rewarded video to show.");
  // A Continue refused because the retry is spent also ends here. If the ad is still loaded,
  // LoadRewardedVideo notices and requests nothing.
  LoadRewardedVideo(RewardedAdUnit);
  return false;
}

void VideoAdsMax::OnRewardedReady(const std::string& adUnit) {
  Log::Info("[VideoAdsMax] OnVideoReady: Ready. " + adUnit);
}

void VideoAdsMax::OnRewardedShown(const std::string& adUnit) {
  Log::Info("[VideoAdsMax] OnVideoShow");
  // The same event is raised by OnRewardedFailToShow, so a caller that got true from ShowRewarded
  // is answered in either case.
  GameEvents::Raise({GameEventKind::RewardedShowAnswered});
  LoadRewardedVideo(adUnit);
}

void VideoAdsMax::OnRewardedDismiss(const std::string& adUnit) {
  Log::Info("[VideoAdsMax] OnVideoDismiss");
  LoadRewardedVideo(adUnit);
}

void VideoAdsMax::OnRewardedLoadFail(const std::string& adUnit, int error) {
  Log::Info("[VideoAdsMax] OnVideoFailToShow " + adUnit + " " + std::to_string(error) +
            ", will retry after 2 seconds.");
  KovelCoroutine::RunDelayed(this, RewardedLoadInterval, [this, adUnit] { LoadRewardedVideo(adUnit); });
}

void VideoAdsMax::OnRewardedFailToShow(const std::string& adUnit, int error) {
  GameEvents::Raise({GameEventKind::RewardedShowAnswered});
  OnRewardedLoadFail(adUnit, error);
}

// The reward is announced here and not in OnRewardedDismiss, so a video closed without earning it
// raises no RewardedFinished. The rules are updated before the event, so a listener that asks for
// an interstitial in response meets the new state.
void VideoAdsMax::OnRewardedComplete(const std::string& adUnit, const sdk::AdReward& reward) {
  Log::Info("[VideoAdsMax] OnVideoComplete " + adUnit + ", " + reward.ToString());
  LoadRewardedVideo(adUnit);
  if (_rules) _rules->OnRewardedWatched();
  GameEvents::Raise({GameEventKind::RewardedFinished});
  Analytics::OnRewardedVideoShown();
}

void VideoAdsMax::OnBannerReady(const std::string&) {
  Log::Info("[VideoAdsMax] OnBannerReady");
  TestAdNetwork::ShowBanner(BannerAdUnit);
  _bannerTry = 0;
  Analytics::OnBannerLoaded();
}

void VideoAdsMax::OnBannerFail(const std::string&, int error) {
  Log::Info("[VideoAdsMax] OnBannerFail: " + std::to_string(error));
  // Counting from 0, the first three failures in a row each schedule another call and the fourth
  // schedules none. A loaded banner resets the count.
  if (_bannerTry > 2) return;
  ++_bannerTry;
  KovelCoroutine::RunDelayed(this, 10, [this] { LoadBanner(); });
}

void VideoAdsMax::ShowBanner() {
  TestAdNetwork::ShowBanner(BannerAdUnit);
  AdNotifications::ShowBannerPlaceholder();
}

void VideoAdsMax::HideBanner() {
  Log::Info("[VideoAdsMax] Hide Banner");
  TestAdNetwork::HideBanner(BannerAdUnit);
  AdNotifications::HideBannerPlaceholder();
}

void VideoAdsMax::LevelStarted() { RetriedOnce() = false; }

// A lost game leaves the retry flag as it is, so a player who continued by video and lost again
// cannot continue a second time. Winning or starting a level clears it.
void VideoAdsMax::GameEnded(bool won) {
  if (_rules) _rules->GameEnded();
  if (won) RetriedOnce() = false;
}

}  // namespace zarn
