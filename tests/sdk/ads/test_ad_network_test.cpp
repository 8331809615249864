/*
 * Drives the scripted ad network through loads, shows and closes, and checks the order and timing
 * of its callbacks. The fixture subscribes to the network's events and turns each into a short
 * string in one list, so a test can compare a whole sequence at once. Callbacks arrive only while
 * Run or Frames moves the engine on, not inside the call that caused them. Latencies, fill rate
 * and ad durations come from the shared Script(), which a test sets before the call it wants to
 * affect.
 */
#include "sdk/ads/test_ad_network.h"

#include "sdk/build_settings.h"
#include "support/sdk_test_env.h"

namespace zarn {
namespace {

using sdk::AdFormat;
using sdk::TestAdNetwork;

struct TestAdNetworkTest : test::SdkTest {
  std::vector<std::string> heard;
  const std::string unit = "00000000000f0001";

  // The handlers capture this, so they must not be called once the fixture is gone.
  TestAdNetworkTest() {
    auto& on = TestAdNetwork::On();
    on.SdkInitialized.Add([this] { heard.push_back("init"); });
    on.InterstitialLoaded.Add([this](const std::string&) { heard.push_back("i.loaded"); });
    on.InterstitialLoadFailed.Add(
        [this](const std::string&, int c) { heard.push_back("i.failed " + std::to_string(c)); });
    on.InterstitialDisplayed.Add([this](const std::string&) { heard.push_back("i.displayed"); });
    on.InterstitialDisplayFailed.Add(
        [this](const std::string&, int c) { heard.push_back("i.display_failed " + std::to_string(c)); });
    on.InterstitialHidden.Add([this](const std::string&) { heard.push_back("i.hidden"); });
    on.RewardedLoaded.Add([this](const std::string&) { heard.push_back("r.loaded"); });
    on.RewardedDisplayed.Add([this](const std::string&) { heard.push_back("r.displayed"); });
    on.RewardedRewardReceived.Add(
        [this](const std::string&, const sdk::AdReward& r) { heard.push_back("r.reward " + r.ToString()); });
    on.RewardedHidden.Add([this](const std::string&) { heard.push_back("r.hidden"); });
    // The waits in the tests depend on these two values: 0.2 s covers the start, 0.6 s covers a
    // load, and 0.45 s is just short of one.
    TestAdNetwork::Script().initLatency = 0.1;
    TestAdNetwork::Script().loadLatency = 0.5;
  }
  void Init() {
    TestAdNetwork::SetSdkKey("key");
    TestAdNetwork::InitializeSdk();
    Run(0.2);
    // Drops the "init" entry, so that expected lists begin with the test's own loads and shows.
    heard.clear();
  }
};

TEST_F(TestAdNetworkTest, AnswersComeInALaterFrameAfterTheLatency) {
  TestAdNetwork::SetSdkKey("key");
  TestAdNetwork::InitializeSdk();
  EXPECT_TRUE(heard.empty());
  engine->Tick(0);  // a later frame, but the latency has not passed
  EXPECT_TRUE(heard.empty());
  Run(0.15);
  EXPECT_EQ(heard, (std::vector<std::string>{"init"}));
  heard.clear();
  TestAdNetwork::LoadInterstitial(unit);
  TestAdNetwork::LoadInterstitial(unit);  // one ad per unit: the second request is ignored
  Run(0.45);
  EXPECT_TRUE(heard.empty());
  // Brings the wait to 0.55 s, past the 0.5 s latency. A single "i.loaded" shows that the second
  // request added no answer of its own.
  Run(0.1);
  EXPECT_EQ(heard, (std::vector<std::string>{"i.loaded"}));
  EXPECT_TRUE(TestAdNetwork::IsInterstitialReady(unit));
}

TEST_F(TestAdNetworkTest, LoadsBeforeInitialisationFail) {
  TestAdNetwork::LoadInterstitial(unit);
  Frames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"i.failed -5601"}));
}

TEST_F(TestAdNetworkTest, ScriptedFailuresComeFirstThenTheFillRateDecides) {
  Init();
  TestAdNetwork::FailNextLoads(AdFormat::Interstitial, 2, -1001);
  for (int i = 0; i < 3; ++i) {
    TestAdNetwork::LoadInterstitial(unit);
    // Each load must finish before the next begins, as a request for a unit that is still loading
    // is ignored and would not use up a scripted failure.
    Run(0.6);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"i.failed -1001", "i.failed -1001", "i.loaded"}));

  TestAdNetwork::Script().fillRate = 0;
  heard.clear();
  // A different unit is needed here, because the loop above left an ad loaded in the first one.
  TestAdNetwork::LoadInterstitial("0000000000000002");
  Run(0.6);
  EXPECT_EQ(heard, (std::vector<std::string>{"i.failed 204"}));

  TestAdNetwork::Script().fillRate = 0.5f;
  TestAdNetwork::Script().seed = 9;
  int filled = 0;
  for (int i = 0; i < 200; ++i) {
    // A fresh name per load keeps an earlier ad from being counted again.
    std::string u = "unit" + std::to_string(i);
    TestAdNetwork::LoadInterstitial(u);
    Run(0.55);
    filled += TestAdNetwork::IsInterstitialReady(u);
  }
  // 200 even draws give 100 on average with a standard deviation of about 7, so 20 leaves nearly
  // three deviations of room.
  EXPECT_NEAR(filled, 100, 20);
}

TEST_F(TestAdNetworkTest, AHeadlessInterstitialBlocksInputAndClosesAfterItsDuration) {
  Init();
  TestAdNetwork::LoadInterstitial(unit);
  Run(0.6);
  heard.clear();
  TestAdNetwork::ShowInterstitial(unit);
  EXPECT_TRUE(TestAdNetwork::BlocksInput());
  // Showing takes the loaded ad at once, before the displayed event arrives.
  EXPECT_FALSE(TestAdNetwork::IsInterstitialReady(unit));
  Frames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"i.displayed"}));
  // Stops shortly before the end of the ad; the further 0.3 s carries it past the end.
  Run(TestAdNetwork::Script().interstitialDuration - 0.2);
  EXPECT_TRUE(TestAdNetwork::BlocksInput());
  Run(0.3);
  EXPECT_FALSE(TestAdNetwork::BlocksInput());
  EXPECT_EQ(heard, (std::vector<std::string>{"i.displayed", "i.hidden"}));
}

TEST_F(TestAdNetworkTest, AnInteractiveInterstitialClosesOnlyAfterItsCountdown) {
  TestAdNetwork::Script().interactive = true;
  Init();
  TestAdNetwork::LoadInterstitial(unit);
  Run(0.6);
  TestAdNetwork::ShowInterstitial(unit);
  Run(1);
  EXPECT_FALSE(TestAdNetwork::CanClose());
  // The tolerance leaves room for time advancing in whole frames.
  EXPECT_NEAR(TestAdNetwork::CountdownRemaining(), TestAdNetwork::Script().interstitialSkipAfter - 1, 0.06);
  // Asked for during the countdown, so it has no effect: the ad is still up after its full
  // duration.
  TestAdNetwork::CloseAd();
  Run(TestAdNetwork::Script().interstitialDuration + 1);
  EXPECT_TRUE(TestAdNetwork::BlocksInput()) << "a window waits for the player";
  EXPECT_TRUE(TestAdNetwork::CanClose());
  TestAdNetwork::CloseAd();
  Frames(1);
  EXPECT_FALSE(TestAdNetwork::BlocksInput());
}

TEST_F(TestAdNetworkTest, ARewardedVideoRewardsAfterItsCountdownThenCloses) {
  Init();
  TestAdNetwork::LoadRewardedAd(unit);
  Run(0.6);
  heard.clear();
  TestAdNetwork::ShowRewardedAd(unit);
  Run(TestAdNetwork::Script().rewardedDuration + 0.2);
  EXPECT_EQ(heard, (std::vector<std::string>{"r.displayed", "r.reward Reward: 1 coins", "r.hidden"}));
}

TEST_F(TestAdNetworkTest, ShowsThatCannotDisplayFail) {
  Init();
  TestAdNetwork::ShowInterstitial(unit);  // nothing loaded
  Frames(1);
  TestAdNetwork::LoadInterstitial(unit);
  TestAdNetwork::LoadRewardedAd(unit);
  Run(0.6);
  // The rewarded ad goes first, so the interstitial is refused with -23. The earlier -24 was for a
  // unit with nothing loaded.
  TestAdNetwork::ShowRewardedAd(unit);
  TestAdNetwork::ShowInterstitial(unit);  // a full-screen ad is already up
  Frames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"i.display_failed -24", "i.loaded", "r.loaded", "r.displayed",
                                             "i.display_failed -23"}));
  EXPECT_TRUE(TestAdNetwork::IsInterstitialReady(unit)) << "refused while another ad is up: still ready";
  // The rewarded ad has to close first, otherwise the next show would meet -23 instead of the
  // scripted -7.
  Run(TestAdNetwork::Script().rewardedDuration + 1);
  TestAdNetwork::FailNextShows(sdk::AdFormat::Interstitial, 1, -7);
  TestAdNetwork::ShowInterstitial(unit);
  Frames(1);
  EXPECT_EQ(heard.back(), "i.display_failed -7");
  EXPECT_FALSE(TestAdNetwork::IsInterstitialReady(unit)) << "an ad that failed to display is used up";
}

TEST_F(TestAdNetworkTest, ResetDropsAnswersInFlight) {
  TestAdNetwork::InitializeSdk();
  TestAdNetwork::Reset();
  // Runs well past the start latency, so an answer that was merely late would show up.
  Run(1);
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(TestAdNetwork::IsInitialized());
}

TEST_F(TestAdNetworkTest, TheSdkKeyIsNeverLoggedInTheClear) {
  LogCapture log;
  test::TempDataFolder folder;
  const std::string key(sdk::build::kAdSdkKey);
  TestAdNetwork::SetSdkKey(key);
  TestAdNetwork::InitializeSdk();
  EXPECT_FALSE(log.Contains(key));
  std::ifstream in(folder.path / "analytics.jsonl");
  std::stringstream ss;
  ss << in.rdbuf();
  // Proves that the start was written to the file, since an empty file would pass the key check
  // below.
  EXPECT_NE(ss.str().find("initialize"), std::string::npos);
  EXPECT_EQ(ss.str().find(key), std::string::npos);
}

}  // namespace
}  // namespace zarn
