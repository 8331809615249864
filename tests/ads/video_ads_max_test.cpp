/*
 * Runs the ad wrapper against a scripted ad network and a simulated clock, checking loads,
 * retries, display rules and what the game is told. StartAds creates the component, waits for its
 * initialisation and usually starts loading; the tests then let time pass and trigger shows or
 * failures. Results are read from the network's state, the service log, the captured log text and
 * the game events gathered by the fixture. Script settings that affect the first loads must be in
 * place before StartAds.
 */
#include "ads/video_ads_max.h"

#include <algorithm>

#include "support/ads_test_env.h"
#include "util/game_events.h"

namespace zarn {
namespace {

using sdk::AdFormat;
using sdk::TestAdNetwork;

struct VideoAdsMaxTest : test::AdsTest {
  VideoAdsMax* ads = nullptr;
  int level = 3;

  std::vector<GameEventKind> told;  // what the game has heard, applied and not yet checked

  VideoAdsMaxTest() {
    // Collects the kinds and empties the batch itself, so Told can later take them off one at a
    // time.
    GameEvents::Of(*engine).SetHandler([this](std::vector<GameEvent>& events) {
      for (const GameEvent& e : events) told.push_back(e.kind);
      events.clear();
    });
    // Read through the fixture at each query, so a test can change the level after the ads have
    // started.
    GameContext::SetCurrentLevelSource([this] { return level; });
    TestAdNetwork::Script().loadLatency = 0.5;
    TestAdNetwork::Script().initLatency = 0.2;
  }
  void StartAds(bool loadAds = true) {
    ads = NewNode("Ads")->AddComponent<VideoAdsMax>();
    ServiceTaskPtr task = ads->InitSdk();
    EXPECT_FALSE(task->IsDone());
    // Longer than the scripted 0.2 s of initialisation, so the task that was pending just above is
    // finished here.
    Run(0.3);
    ASSERT_TRUE(task->IsDone());
    EXPECT_TRUE(task->Result());
    if (loadAds) ads->LoadAds();
  }
  /// Whether the game heard `kind` (once: the check takes it).
  bool Told(GameEventKind kind) {
    auto it = std::find(told.begin(), told.end(), kind);
    if (it == told.end()) return false;
    told.erase(it);
    return true;
  }
  static size_t Loads(const char* format) {
    size_t n = 0;
    // Counts requests and not answers, so loads that fail are included.
    for (const auto& e : sdk::ServiceLog::Find("ads", "load")) n += e.params["format"] == format;
    return n;
  }
  static size_t Count(const LogCapture& log, const std::string& fragment) {
    size_t n = 0;
    for (size_t pos = log.Text().find(fragment); pos != std::string::npos;
         pos = log.Text().find(fragment, pos + 1))
      ++n;
    return n;
  }
};

TEST_F(VideoAdsMaxTest, LoadAdsFillsTheInterstitialAtOnceAndTheRewardedVideoAfterASecond) {
  StartAds();
  EXPECT_EQ(Loads("interstitial"), 1u);
  EXPECT_EQ(Loads("rewarded"), 0u);
  Run(1.0);
  EXPECT_EQ(Loads("rewarded"), 1u);
  Run(1.0);
  EXPECT_TRUE(TestAdNetwork::IsInterstitialReady(VideoAdsMax::InterstitialAdUnit));
  EXPECT_TRUE(TestAdNetwork::IsRewardedAdReady(VideoAdsMax::RewardedAdUnit));
  EXPECT_TRUE(TestAdNetwork::Banner().created);
  EXPECT_EQ(TestAdNetwork::Banner().background, Color::White());
}

TEST_F(VideoAdsMaxTest, NoInterstitialAtLevelZeroButBonusLevelsMayShowOne) {
  StartAds();
  // The first run's delay of 30 s is over, so the level alone decides the two requests below.
  Run(35);  // past the first run's 30 s
  level = 0;
  EXPECT_FALSE(ads->ShowInterstitial());
  level = -1;
  EXPECT_TRUE(ads->ShowInterstitial());
}

TEST_F(VideoAdsMaxTest, TheGameIsToldWhenTheInterstitialIsDisplayedNotWhenItCloses) {
  StartAds();
  Run(35);
  ASSERT_TRUE(ads->ShowInterstitial());
  EXPECT_FALSE(Told(GameEventKind::InterstitialFinished)) << "notifications arrive in a later frame";
  EXPECT_TRUE(TestAdNetwork::BlocksInput());
  Frames(1);
  EXPECT_TRUE(Told(GameEventKind::InterstitialFinished));
  EXPECT_FALSE(Told(GameEventKind::InterstitialFinished));
  EXPECT_EQ(Prefs::GetInt("InterstitialCount"), 1);
  // Displaying the ad raises the stored count, but the timing rules hear of it only once it is
  // closed.
  EXPECT_FALSE(ads->Rules()->IsEverInterstitialDisplayed());
  Run(TestAdNetwork::Script().interstitialDuration + 0.1);
  EXPECT_FALSE(TestAdNetwork::BlocksInput());
  EXPECT_TRUE(ads->Rules()->IsEverInterstitialDisplayed());  // watched when dismissed
  EXPECT_EQ(Loads("interstitial"), 2u);                      // and reloaded
  EXPECT_FALSE(ads->ShowInterstitial()) << "45 s must pass after the dismissal";
}

TEST_F(VideoAdsMaxTest, AnInterstitialRequestedWhileALoadIsInFlightIsNotRequestedTwice) {
  // Still unanswered when the 35 s have passed, so both requests below meet the load that LoadAds
  // began.
  TestAdNetwork::Script().loadLatency = 50;
  StartAds();
  Run(35);
  EXPECT_TRUE(ads->IsInterstitialRequested());
  LogCapture log;
  EXPECT_FALSE(ads->ShowInterstitial());
  EXPECT_FALSE(ads->ShowInterstitial());
  EXPECT_EQ(Loads("interstitial"), 1u);
  EXPECT_EQ(Count(log, "Already requested fetching new interstitial."), 2u);
}

TEST_F(VideoAdsMaxTest, LoadFailuresRetryAfterTwoSecondsWithoutLimit) {
  TestAdNetwork::FailNextLoads(AdFormat::Interstitial, 3);
  TestAdNetwork::FailNextLoads(AdFormat::Rewarded, 2);
  StartAds();
  Run(0.5 + 0.05);  // the first interstitial answer
  EXPECT_FALSE(ads->IsInterstitialRequested());
  // The failure came at 0.5 s, so the retry is due at 2.5 s: this stops at 2.45 s, just before it,
  // and the next step reaches 2.65 s.
  Run(1.9);
  EXPECT_EQ(Loads("interstitial"), 1u);
  Run(0.2);
  EXPECT_EQ(Loads("interstitial"), 2u);
  Run(10);
  EXPECT_EQ(Loads("interstitial"), 4u);  // three failures, three retries
  EXPECT_EQ(Loads("rewarded"), 3u);
  EXPECT_TRUE(TestAdNetwork::IsInterstitialReady(VideoAdsMax::InterstitialAdUnit));
  EXPECT_TRUE(TestAdNetwork::IsRewardedAdReady(VideoAdsMax::RewardedAdUnit));
}

TEST_F(VideoAdsMaxTest, ADisplayFailureReloadsTheInterstitialAtOnce) {
  StartAds();
  Run(35);
  TestAdNetwork::FailNextShows(AdFormat::Interstitial, 1, -5);
  // The call reports success even though the display fails; the failure arrives with a later
  // frame.
  ASSERT_TRUE(ads->ShowInterstitial());
  Frames(1);
  EXPECT_FALSE(Told(GameEventKind::InterstitialFinished));
  EXPECT_EQ(Loads("interstitial"), 2u);
}

TEST_F(VideoAdsMaxTest, OneContinueVideoPerAttemptButOtherRewardsStillShow) {
  StartAds();
  Run(3);
  for (auto t : {RewardType::Continue, RewardType::Skin, RewardType::GemMultiplier})
    EXPECT_TRUE(ads->ShouldOfferRewardedVideo(t));
  ads->ShowRewarded(RewardType::Continue);
  // The continue counts as used from the moment the video is requested, before any reward is
  // granted.
  EXPECT_TRUE(VideoAdsMax::IsRetriedOnce());
  // The extra seconds give the next rewarded video time to load, so the refusals below can't be
  // put down to a missing ad.
  Run(TestAdNetwork::Script().rewardedDuration + 3);
  EXPECT_TRUE(Told(GameEventKind::RewardedFinished));
  ASSERT_TRUE(TestAdNetwork::IsRewardedAdReady(VideoAdsMax::RewardedAdUnit));
  // A used continue stops the offer for all three types, yet a direct ShowRewarded for a skin
  // still plays.
  for (auto t : {RewardType::Continue, RewardType::Skin, RewardType::GemMultiplier})
    EXPECT_FALSE(ads->ShouldOfferRewardedVideo(t));

  ads->ShowRewarded(RewardType::Continue);  // refused: the attempt's continue is used
  EXPECT_EQ(TestAdNetwork::Showing(), nullptr);
  ads->ShowRewarded(RewardType::Skin);
  ASSERT_NE(TestAdNetwork::Showing(), nullptr);
  Run(TestAdNetwork::Script().rewardedDuration + 3);

  ads->GameEnded(false);  // dying again in the same attempt keeps it used
  EXPECT_FALSE(ads->ShouldOfferRewardedVideo(RewardType::Continue));
  // Winning frees the continue again, and so does starting a level, as the last lines show.
  ads->GameEnded(true);
  EXPECT_TRUE(ads->ShouldOfferRewardedVideo(RewardType::Continue));
  ads->ShowRewarded(RewardType::Continue);
  Run(TestAdNetwork::Script().rewardedDuration + 3);
  ads->LevelStarted();
  EXPECT_TRUE(ads->ShouldOfferRewardedVideo(RewardType::Continue));
}

TEST_F(VideoAdsMaxTest, TheRewardCountsOnlyWhenGrantedAndBlocksTheNextInterstitial) {
  // The video now stays open until CloseAd is called, which lets the test end it before or after
  // the reward.
  TestAdNetwork::Script().interactive = true;
  StartAds();
  Run(3);
  ads->ShowRewarded(RewardType::Skin);
  Run(2);
  TestAdNetwork::CloseAd();  // closed before the countdown: no reward
  Run(1);
  EXPECT_FALSE(Told(GameEventKind::RewardedFinished));
  EXPECT_EQ(Prefs::GetInt("RewardedCount"), 0);
  Run(1);
  ads->ShowRewarded(RewardType::Skin);
  Run(TestAdNetwork::Script().rewardedDuration + 0.1);
  EXPECT_TRUE(Told(GameEventKind::RewardedFinished));
  EXPECT_EQ(Prefs::GetInt("RewardedCount"), 1);
  EXPECT_TRUE(TestAdNetwork::BlocksInput()) << "with a window the player closes the video";
  TestAdNetwork::CloseAd();
  Frames(1);
  EXPECT_FALSE(TestAdNetwork::BlocksInput());
  EXPECT_GT(ads->Rules()->LastRewardedTime(), 0.0f);
}

TEST_F(VideoAdsMaxTest, FourBannerFailuresInARowScheduleThreeBannerLoads) {
  TestAdNetwork::FailNextLoads(AdFormat::Banner, 4);
  TestAdNetwork::Script().bannerRetrySeconds = 10;
  LogCapture log;
  StartAds();
  Run(2.1);
  EXPECT_EQ(Count(log, "Load Banner."), 1u);  // the one LoadAds schedules
  Run(60);
  EXPECT_EQ(Count(log, "[VideoAdsMax] OnBannerFail"), 4u);
  // One load comes from LoadAds and one from each of the first three failures; the fourth failure
  // schedules none.
  EXPECT_EQ(Count(log, "Load Banner."), 1u + 3u);
  EXPECT_EQ(ads->BannerTry(), 0) << "the fifth load succeeded and reset the count";
  EXPECT_TRUE(TestAdNetwork::Banner().visible);
  EXPECT_EQ(sdk::ServiceLog::Find("facebook", "VideoShown").size(), 0u) << "Facebook is not ready here";
}

TEST_F(VideoAdsMaxTest, ABannerLoadBetweenFailuresResetsTheRetryCount) {
  StartAds();
  Run(3);
  // Failures are handed straight to the callback, so the count does not depend on the network's
  // timing.
  for (int i = 0; i < 3; ++i) ads->OnBannerFail(VideoAdsMax::BannerAdUnit, 204);
  EXPECT_EQ(ads->BannerTry(), 3);
  // These loads must be over before the new log capture begins, or they would be counted with the
  // later ones.
  Run(11);  // the three scheduled loads run
  ads->OnBannerReady(VideoAdsMax::BannerAdUnit);
  EXPECT_EQ(ads->BannerTry(), 0);
  LogCapture log;
  for (int i = 0; i < 4; ++i) ads->OnBannerFail(VideoAdsMax::BannerAdUnit, 204);
  Run(11);
  // Three loads for four failures shows that the success in between gave back the full allowance;
  // without the reset there would be none.
  EXPECT_EQ(Count(log, "Load Banner."), 3u);
}

TEST_F(VideoAdsMaxTest, HidingAndShowingTheBannerMovesThePlaceholder) {
  StartAds();
  ads->HideBanner();
  EXPECT_FALSE(TestAdNetwork::Banner().visible);
  EXPECT_FALSE(AdNotifications::BannerPlaceholderVisible());
  ads->ShowBanner();
  EXPECT_TRUE(TestAdNetwork::Banner().visible);
  EXPECT_TRUE(AdNotifications::BannerPlaceholderVisible());
}

TEST_F(VideoAdsMaxTest, NotificationsAfterTheWrapperIsGoneAreIgnored) {
  StartAds();
  engine->Destroy(&ads->GetNode());
  Frames(1);
  // Long enough for the loads requested at the start, which take 0.5 s, to answer after the
  // component has gone.
  Run(5);  // loads answer with nobody listening
  EXPECT_EQ(TestAdNetwork::On().InterstitialLoaded.Count(), 0u);
}

}  // namespace
}  // namespace zarn
