/*
 * Moves a simulated clock and reports closed ads and finished games to the interstitial rules,
 * then asks whether an interstitial may be shown. A first run and a later run differ by one stored
 * key, so a test for a later run sets that key before it builds the rules. After that a request
 * passes either on time since the last ads or on the number of games played.
 */
#include "ads/video_ad_rules.h"

#include "support/ads_test_env.h"

namespace zarn {
namespace {

struct VideoAdRulesTest : test::AdsTest {
  /// Moves the unscaled clock to `seconds` since app start.
  void At(double seconds) { engine->Tick(seconds - engine->TimeData().unscaledTime); }
  // In argument order: seconds after an interstitial, seconds after a rewarded video, games that
  // replace the time limits, and seconds before a session's first interstitial.
  VideoAdRules Rules() {
    VideoAdRules r;
    r.SetRules(45, 45, 3, 30);
    return r;
  }
  void LaterRun() { Prefs::SetInt(VideoAdRules::FirstLaunchKey, 1); }
};

TEST_F(VideoAdRulesTest, FirstRunWaitsThirtySecondsThenAllowsEveryRequestUntilOneIsClosed) {
  VideoAdRules r = Rules();
  EXPECT_FALSE(r.IsEverInterstitialDisplayed());
  EXPECT_TRUE(Prefs::HasKey("FirstLaunchInterstitial"));
  At(29);
  EXPECT_FALSE(r.ShouldShowInterstitial());
  At(31);
  EXPECT_TRUE(r.ShouldShowInterstitial());
  At(40);
  EXPECT_TRUE(r.ShouldShowInterstitial());
  r.OnInterstitialWatched();  // closed at 40 s: the normal rules apply at once
  At(50);
  EXPECT_FALSE(r.ShouldShowInterstitial());
  // 85 - 40 = 45 seconds since the close, exactly the limit.
  At(85);
  EXPECT_TRUE(r.ShouldShowInterstitial());
}

TEST_F(VideoAdRulesTest, LaterRunsWaitForTheSessionDelayWhateverTheGameCount) {
  LaterRun();
  VideoAdRules r = Rules();
  EXPECT_TRUE(r.IsEverInterstitialDisplayed());
  for (int i = 0; i < 10; ++i) r.GameEnded();
  At(20);
  EXPECT_FALSE(r.ShouldShowInterstitial());
  At(30);
  EXPECT_TRUE(r.ShouldShowInterstitial());  // by the game count
}

TEST_F(VideoAdRulesTest, AFreshLaterRunMeetsTheTimeLimitsAtFortyFourSeconds) {
  LaterRun();
  VideoAdRules r = Rules();
  At(43.5);
  EXPECT_FALSE(r.ShouldShowInterstitial());
  // With no ad closed in this run yet 44 s is enough, whereas 44.5 s after a close is refused in
  // the table below.
  At(44);
  EXPECT_TRUE(r.ShouldShowInterstitial());
}

TEST_F(VideoAdRulesTest, GameCountAndTimeLimitsAreInclusive) {
  LaterRun();
  struct Case {
    double sinceLast;
    int games;
    bool allowed;
  };
  for (auto c : {Case{30, 3, true}, Case{30, 2, false}, Case{45, 0, true}, Case{44.5, 0, false}}) {
    VideoAdRules r = Rules();
    // The clock runs on between cases, so each one first moves 100 s ahead and closes an ad there
    // as its own starting point.
    At(engine->TimeData().unscaledTime + 100);
    r.OnInterstitialWatched();
    for (int i = 0; i < c.games; ++i) r.GameEnded();
    At(engine->TimeData().unscaledTime + c.sinceLast);
    EXPECT_EQ(r.ShouldShowInterstitial(), c.allowed) << c.sinceLast << " s, " << c.games << " games";
  }
}

TEST_F(VideoAdRulesTest, ARecentRewardBlocksTheTimeConditionButNotTheGameCount) {
  LaterRun();
  VideoAdRules r = Rules();
  At(200);
  r.OnRewardedWatched();
  At(210);
  // No interstitial has been closed in these 210 s, so the refusal comes from the reward 10 s ago.
  EXPECT_FALSE(r.ShouldShowInterstitial());
  for (int i = 0; i < 3; ++i) r.GameEnded();
  EXPECT_TRUE(r.ShouldShowInterstitial());
  EXPECT_FLOAT_EQ(r.LastRewardedTime(), 200.0f);
}

TEST_F(VideoAdRulesTest, SetRulesLogsItsFourLimits) {
  Log::SetMinimumLevel(LogLevel::Debug);
  LogCapture log;
  VideoAdRules r;
  r.SetRules(45, 45, 3, 30);
  Log::SetMinimumLevel(LogLevel::Info);
  EXPECT_TRUE(
      log.Contains("init rules\ninterstitial_delay: 45,\nrewarded_delay: 45,\ninterstitial_try_count: "
                   "3,\nsession_interstitial_delay: 30,\n"));
  EXPECT_FLOAT_EQ(r.MaxGamesBetweenInterstitials, 3);
  EXPECT_FLOAT_EQ(r.SessionFirstInterstitialDelay, 30);
}

}  // namespace
}  // namespace zarn
