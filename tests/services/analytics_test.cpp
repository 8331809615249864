/*
 * Tests the analytics hub, which passes game events on to Firebase and Facebook, by reading what
 * the services received from ServiceLog. Queued events wait until both services are ready and then
 * leave in order; direct events go out at once and are missed by a service that is not ready.
 * StartServices builds the nodes, Run lets the answers arrive, and the tests then look entries up
 * by service and event name. Day numbers and counters live in Prefs, which Restart keeps while it
 * moves the clock, so retention can be tested over simulated days.
 */
#include "services/analytics.h"

#include "sdk/common/local_time.h"
#include "sdk/firebase/firebase_app.h"
#include "services/kovel_firebase.h"
#include "support/studio_test_env.h"

namespace zarn {
namespace {

using sdk::ServiceLog;

struct AnalyticsTest : test::StudioTest {
  int level = 4;
  sdk::LocalDateTime now{2026, 3, 10, 12, 0, 0};
  KovelFirebase* firebase = nullptr;

  AnalyticsTest() { HookEngine(); }
  /// The test's level and clock, in the engine's game context and clock.
  void HookEngine() {
    // Both lambdas read the fields when they are called, so a test changes the level or the time
    // by plain assignment. Relaunch replaces the engine state they are hooked into, which is why
    // Restart hooks them again.
    GameContext::SetCurrentLevelSource([this] { return level; });
    sdk::LocalClock::SetNowForTests([this] { return now; });
  }
  /// The boot's order: Firebase object and its Init, then the hub; both answer after a few frames.
  void StartServices(bool firebaseWorks = true) {
    // The failure has to be scripted before Init, which starts the dependency check.
    if (!firebaseWorks)
      sdk::FirebaseApp::Script().dependencyStatus = sdk::DependencyStatus::UnavailableMissing;
    firebase = NewNode("KovelFirebase")->AddComponent<KovelFirebase>();
    firebase->Init();
    NewNode("Analytics")->AddComponent<Analytics>();
  }
  void BothReady() {
    StartServices();
    Run(1.0);
    // A failed ASSERT returns from this helper only; the calling test goes on, with the log not
    // cleared.
    ASSERT_TRUE(Analytics::IsFirebaseReady());
    ASSERT_TRUE(Analytics::IsFacebookReady());
    // Drops the start-up entries, so that a test sees just what its own calls sent.
    ServiceLog::ClearRecent();
  }
  /// "service:event" of every entry received since the last clear, in order.
  static std::vector<std::string> Received() {
    std::vector<std::string> out;
    for (const auto& e : ServiceLog::Recent()) out.push_back(e.service + ":" + e.event);
    return out;
  }
  static std::vector<sdk::ServiceEvent> Got(const char* service, const std::string& event) {
    return ServiceLog::Find(service, event);
  }
  /// A new run of the app at `when` (the store is kept).
  void Restart(sdk::LocalDateTime when) {
    now = when;
    Relaunch();
    HookEngine();
    ServiceLog::ClearRecent();
    // Runs the two day checks directly, without starting the services, so the events they raise
    // stay in the queue where the tests can read them.
    Analytics::RunRetentionConversion();
    Analytics::ProcessReturningDay();
  }
};

TEST_F(AnalyticsTest, StartUpActivatesFacebookAndLogsTheFirebaseLogin) {
  StartServices();
  Run(1.0);
  auto got = Received();
  auto has = [&](const char* e) { return std::find(got.begin(), got.end(), e) != got.end(); };
  EXPECT_TRUE(has("facebook:activate_app"));
  EXPECT_TRUE(has("facebook:fb_mobile_activate_app"));
  EXPECT_TRUE(has("firebase:login"));
  EXPECT_TRUE(has("gameanalytics:initialize"));
  // The default of -1 tells a key that was never written from a stored 0.
  EXPECT_EQ(Prefs::GetInt("RetentionD", -1), Analytics::TodayDayNumber());
  EXPECT_EQ(Prefs::GetInt("ReturningD", -1), 0);
  EXPECT_EQ(Prefs::GetInt("ReturningDayLast", -1), Analytics::CurrentSecondNumber());
}

TEST_F(AnalyticsTest, EventsQueuedBeforeBothServicesAreReadyAreSentInOrderWithTheirLevel) {
  // The fifth call brings the stored count to 5 and queues LevelStartCount5, the first of the
  // three queued events expected below.
  for (int i = 0; i < 5; ++i) Analytics::OnLevelStarted(i);  // direct: missed, but the counter queues
  level = 4;
  Analytics::QueueLog("ABTestEnter", EventParams{{"tune", std::string("A")}, {"level", 2}});
  Analytics::Log("ThirdLevelPassed", true);
  level = 9;  // the queued events keep the level they were raised with
  ASSERT_EQ(Analytics::Queue().size(), 3u);
  EXPECT_TRUE(ServiceLog::Recent().empty());

  StartServices();
  Frames(2);
  EXPECT_EQ(Analytics::Queue().size(), 3u) << "nothing leaves the queue before both are ready";
  Run(1.5);
  EXPECT_TRUE(Analytics::Queue().empty());
  std::vector<std::string> fb;
  // Login and the dependency check come from the start-up itself and would otherwise mix with the
  // events that left the queue.
  for (const auto& e : ServiceLog::Recent())
    if (e.service == "firebase" && e.event != "login" && e.event != "check_dependencies")
      fb.push_back(e.event);
  EXPECT_EQ(fb, (std::vector<std::string>{"LevelStartCount5", "ABTestEnter", "ThirdLevelPassed"}));
  EXPECT_EQ(Got("firebase", "LevelStartCount5")[0].params, (nlohmann::json{{"level", 4}}));
  EXPECT_EQ(Got("facebook", "ThirdLevelPassed")[0].params, (nlohmann::json{{"level", 4}}));
  EXPECT_TRUE(Got("firebase", "level_start").empty())
      << "direct events of a service that was not ready are missed";
}

TEST_F(AnalyticsTest, AFailedFirebaseStartLeavesTheQueueQueued) {
  Analytics::Log("ThirdLevelPassed", true);
  LogCapture log;
  StartServices(false);
  // Twelve seconds is far beyond the one second in which both services normally become ready, so
  // the event is being held and is not just late.
  Run(12);
  EXPECT_TRUE(log.Contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
  EXPECT_FALSE(Analytics::IsFirebaseReady());
  EXPECT_EQ(Analytics::Queue().size(), 1u);
  // One failed service holds the event back from the other as well, because the queue waits for
  // both.
  EXPECT_TRUE(Got("facebook", "ThirdLevelPassed").empty());
}

TEST_F(AnalyticsTest, CounterEventsComeAtTheirPositions) {
  BothReady();
  struct Case {
    void (*op)();
    const char* key;
    std::vector<int> raisedAt;  // counts after the call that raise an event
  };
  // The positions differ by counter. Level starts and interstitials say nothing before the fifth
  // call, while rewarded videos report the first three and then the fifth.
  const Case cases[] = {
      {[] { Analytics::OnLevelStarted(0); }, "LevelStartCount", {5, 10, 25, 50}},
      {[] { Analytics::OnRewardedVideoShown(); }, "RewardedCount", {1, 2, 3, 5}},
      {[] { Analytics::OnInterstitialVideoShown(); }, "InterstitialCount", {5, 10, 25}},
  };
  for (const auto& c : cases) {
    std::vector<int> raised;
    for (int n = 1; n <= 60; ++n) {
      // Clearing before each call leaves one call's entries, so a match on key plus n means that
      // exactly the nth call raised it.
      ServiceLog::ClearRecent();
      c.op();
      if (!Got("firebase", c.key + std::to_string(n)).empty()) raised.push_back(n);
    }
    EXPECT_EQ(raised, c.raisedAt) << c.key;
    // Counting goes on after the last position that raises an event.
    EXPECT_EQ(Prefs::GetInt(c.key), 60);
  }
  EXPECT_EQ(Got("facebook", "fb_mobile_rate").size(), 0u);  // cleared per call; checked below
  // With 4 stored, the next call is the fifth and raises the counter event.
  Prefs::SetInt("InterstitialCount", 4);
  ServiceLog::ClearRecent();
  Analytics::OnInterstitialVideoShown();
  // The direct event goes to both services first. The counter event follows, and on Facebook its
  // mapped standard event comes before the event's own name.
  EXPECT_EQ(Received(), (std::vector<std::string>{"firebase:VideoShown", "facebook:VideoShown",
                                                  "firebase:InterstitialCount5", "facebook:fb_mobile_rate",
                                                  "facebook:InterstitialCount5"}));
}

TEST_F(AnalyticsTest, RetentionIsRaisedOnDaysOneToThreeOnlyAndOncePerDay) {
  Restart({2026, 3, 10, 12, 0, 0});  // install day
  EXPECT_TRUE(Analytics::Queue().empty());
  struct Case {
    sdk::LocalDateTime when;
    const char* expected;  // null: nothing
  };
  // Days are calendar days, not spans of 24 hours: 23:59 on the 10th is still day 0, and two
  // minutes later it is day 1. No start happens on day 2, yet the 13th still reports D3, so the
  // number is the distance from the install day and not a count of starts.
  const Case cases[] = {
      {{2026, 3, 10, 23, 59, 0}, nullptr},     {{2026, 3, 11, 0, 1, 0}, "RetentionD1"},
      {{2026, 3, 11, 18, 0, 0}, nullptr},  // a second start on the same day
      {{2026, 3, 13, 9, 0, 0}, "RetentionD3"}, {{2026, 3, 14, 9, 0, 0}, nullptr},
      {{2026, 3, 17, 9, 0, 0}, nullptr},
  };
  for (const auto& c : cases) {
    Restart(c.when);
    std::vector<std::string> names;
    // The queue can also hold ReturningD events, since 18:00 on the 11th is 30 hours after the
    // first start. Calling rfind with position 0 matches the prefix only at the beginning of the
    // name.
    for (const auto& e : Analytics::Queue())
      if (e.first.rfind("RetentionD", 0) == 0) names.push_back(e.first);
    EXPECT_EQ(names, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
        << c.when.ToText();
  }
}

TEST_F(AnalyticsTest, RetentionDayOneWithBothReadyAlsoSendsItsFacebookStandardEvent) {
  Restart({2026, 3, 10, 12, 0, 0});
  now = {2026, 3, 11, 12, 0, 0};
  BothReady();
  // The hub start inside BothReady has already handled day 1. Deleting the stored difference lets
  // the same day be raised again, this time with both services ready.
  Prefs::DeleteKey("RetentionDDiff");
  Analytics::RunRetentionConversion();  // as a hub start does, now with both services ready
  EXPECT_EQ(Got("firebase", "RetentionD1").size(), 1u);
  EXPECT_EQ(Got("facebook", "fb_mobile_content_view").size(), 1u);
  EXPECT_EQ(Got("facebook", "RetentionD1")[0].params, (nlohmann::json{{"level", 4}}));
}

TEST_F(AnalyticsTest, ReturningDaysNeedTwentyFourHoursSinceTheLastCountedStart) {
  Restart({2026, 3, 10, 12, 0, 0});
  const int first = Prefs::GetInt("ReturningDayLast");
  Restart({2026, 3, 11, 11, 0, 0});  // 23 h later
  // The calendar day has changed although 24 hours have not passed, so one retention event may be
  // queued, but no returning one.
  EXPECT_TRUE(Analytics::Queue().size() <= 1u);
  for (const auto& e : Analytics::Queue()) EXPECT_NE(e.first.rfind("ReturningD", 0), 0u);
  // A start that is not counted leaves the stored time alone. The wait therefore runs from the
  // last counted start, and the first case below, one hour later, completes the 24 hours.
  EXPECT_EQ(Prefs::GetInt("ReturningDayLast"), first);
  struct Case {
    sdk::LocalDateTime when;
    const char* expected;
  };
  // Exactly 24 hours is enough, and one second less is not. The gap of several weeks before 30
  // April adds a single step, to D3, and after D3 nothing more is raised.
  const Case cases[] = {
      {{2026, 3, 11, 12, 0, 0}, "ReturningD1"}, {{2026, 3, 12, 11, 59, 59}, nullptr},
      {{2026, 3, 12, 12, 0, 0}, "ReturningD2"}, {{2026, 4, 30, 8, 0, 0}, "ReturningD3"},
      {{2026, 6, 30, 8, 0, 0}, nullptr},
  };
  for (const auto& c : cases) {
    Restart(c.when);
    std::vector<std::string> names;
    for (const auto& e : Analytics::Queue())
      if (e.first.rfind("ReturningD", 0) == 0) names.push_back(e.first);
    EXPECT_EQ(names, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
        << c.when.ToText();
  }
  EXPECT_EQ(Prefs::GetInt("ReturningD"), 3);
}

TEST_F(AnalyticsTest, RewardNotReadyIsThrottledToOneEveryTwoSeconds) {
  BothReady();  // 1 s of run time has passed
  struct Step {
    double at;
    bool sent;
  };
  // The first two seconds of run time are throttled too, so 1.5 is refused. After the send at 2.5,
  // the call at 4.4 is 1.9 s later and refused, and 4.6 is 2.1 s later and sent. Refused calls do
  // not restart the wait, or the one at 4.4 would have blocked 4.6.
  for (auto s : {Step{1.5, false}, Step{2.5, true}, Step{3.0, false}, Step{4.4, false}, Step{4.6, true}}) {
    // Ticking by the difference puts the unscaled clock at the step's time, whatever has run
    // before.
    engine->Tick(s.at - engine->TimeData().unscaledTime);
    ServiceLog::ClearRecent();
    Analytics::OnRewardNotReady(RewardType::Skin);
    EXPECT_EQ(Got("facebook", "reward_not_ready").size(), s.sent ? 1u : 0u) << "at " << s.at;
  }
  engine->Tick(10);
  ServiceLog::ClearRecent();
  Analytics::OnRewardNotReady(RewardType::Skin);
  EXPECT_EQ(Got("facebook", "reward_not_ready")[0].params, (nlohmann::json{{"type", "Skin"}, {"level", 4}}));
  EXPECT_EQ(Got("firebase", "reward_not_ready")[0].params, (nlohmann::json{{"level", 4}}))
      << "Firebase has no form for a reward type";
}

TEST_F(AnalyticsTest, DiedPieceNamesAreCutAtTheParenthesisAndNumberSignsJoined) {
  struct Case {
    const char* raw;
    const char* reported;
  };
  // The cut at the parenthesis comes first, then each space and number sign become one underscore.
  // "Gate #(x #9)" is cut to "Gate #" and ends as "Gate_", so the sign inside the parentheses
  // leaves no trace.
  for (auto c : {Case{"Spiral #3(Clone)", "Spiral_3"}, Case{"Wall", "Wall"}, Case{"Block(Clone)", "Block"},
                 Case{"A #1 #2", "A_1_2"}, Case{"Gate #(x #9)", "Gate_"}, Case{"", ""}}) {
    EXPECT_EQ(Analytics::PieceNameForReport(c.raw), c.reported) << c.raw;
  }
  BothReady();
  Analytics::OnLevelFailed(7, "Spiral #3(Clone)", 1.25f);
  // 1.25 has an exact binary form, so the float argument equals the double literal here.
  EXPECT_EQ(Got("firebase", "level_failed")[0].params,
            (nlohmann::json{{"level", 7}, {"piece", "Spiral_3"}, {"speed", 1.25}}));
  EXPECT_EQ(Got("facebook", "LevelFailed").size(), 1u);
}

TEST_F(AnalyticsTest, DirectEventsCarryTheirParametersAndValue) {
  BothReady();
  Prefs::SetInt("SavedGemKey", 40);
  Analytics::OnBonusLevelEnd(-1, 12, true);
  Analytics::OnRewardedShown(RewardType::Skin, "Ninja", true);
  Analytics::OnRewardedShown(RewardType::GemMultiplier, std::nullopt, false);
  Analytics::OnVideoEvent("VideoShown", "Banner", "extra");
  // The gem balance is the stored 40 plus the 12 collected. The rewarded events below still report
  // 40, so the sum is made for the report and not saved. The level is the current 4, not the -1
  // passed in.
  EXPECT_EQ(Got("facebook", "BonusLevelEnd")[0].params,
            (nlohmann::json{{"level", 4}, {"collected_gem", 12}, {"gem_balance", 52}, {"_valueToSum", 1.0}}));
  auto rewarded = Got("firebase", "RewardedShown");
  ASSERT_EQ(rewarded.size(), 2u);
  EXPECT_EQ(
      rewarded[0].params,
      (nlohmann::json{{"source", "skin_page"}, {"level", 4}, {"gem_balance", 40}, {"skin_name", "Ninja"}}));
  EXPECT_EQ(rewarded[1].params["source"], "gem_multiplier_3");
  EXPECT_EQ(Got("firebase", "VideoShown")[0].params,
            (nlohmann::json{{"adId", "Banner"}, {"level", 4}, {"data", "extra"}}));
}

TEST_F(AnalyticsTest, LevelPassedSendsTheAchievementAndItsMilestone) {
  BothReady();
  Analytics::OnLevelPassed(4, 2.5f);
  // The milestone's name is one above the level passed: passing level 4 raises Level5Passed. Its
  // mapped Facebook event is sent just before it.
  EXPECT_EQ(Received(),
            (std::vector<std::string>{"firebase:level_end", "facebook:LevelPassed",
                                      "facebook:fb_mobile_level_achieved", "firebase:Level5Passed",
                                      "facebook:fb_mobile_tutorial_completion", "facebook:Level5Passed"}));
  EXPECT_EQ(Got("facebook", "fb_mobile_level_achieved")[0].params, (nlohmann::json{{"fb_level", 4}}));
  ServiceLog::ClearRecent();
  Analytics::OnLevelPassed(5, 2.5f);
  EXPECT_EQ(Received().size(), 3u);  // no milestone at level 5
}

TEST_F(AnalyticsTest, NoSkinSendsNothing) {
  BothReady();
  Analytics::OnSkinSelected(std::nullopt);
  Analytics::OnSkinPurchase(std::nullopt);
  EXPECT_TRUE(ServiceLog::Recent().empty());
  // A named skin does get through, which shows that the empty log above was due to the missing
  // name.
  Analytics::OnSkinPurchase("Ball2");
  EXPECT_EQ(Got("facebook", "SkinPurchase").size(), 1u);
}

TEST_F(AnalyticsTest, FacebookMappingAndFirebaseConversion) {
  BothReady();
  Analytics::Log("shop_open", false);
  // The expected value must be the float 0.05f, because 0.05 has no exact binary form and the
  // double literal would not compare equal.
  EXPECT_EQ(Got("facebook", "fb_mobile_add_to_cart")[0].params, (nlohmann::json{{"_valueToSum", 0.05f}}));
  EXPECT_EQ(Got("facebook", "shop_open").size(), 1u);
  // Wrapping the expected name in a string compares the text and not two pointers. A name without
  // a mapping gives null, as the next check shows.
  EXPECT_EQ(Analytics::MappedFacebookEvent("ReturningD2"), std::string("fb_mobile_spent_credits"));
  EXPECT_EQ(Analytics::MappedFacebookEvent("LevelStarted"), nullptr);

  EventParams p{{"i", 3},    {"l", int64_t{1} << 40}, {"f", 0.5f},
                {"d", 0.25}, {"s", std::string("x")}, {"r", RewardType::Continue}};
  auto converted = Analytics::ToFirebase(p);
  // Six parameters go in and five come out, because a reward type has no Firebase form. It stands
  // last, so the indexes of the others are unchanged. Integers become 64-bit and floats become
  // doubles; 1 << 40 would not fit in 32 bits.
  ASSERT_EQ(converted.size(), 5u);
  EXPECT_EQ(converted[0].name, "i");
  EXPECT_EQ(std::get<int64_t>(converted[1].value), int64_t{1} << 40);
  EXPECT_EQ(std::get<double>(converted[2].value), 0.5);
  EXPECT_EQ(std::get<std::string>(converted[4].value), "x");
}

TEST_F(AnalyticsTest, FirebaseDropsWhatTheServiceWouldDrop) {
  BothReady();
  EventParams many;
  for (int i = 0; i < 30; ++i) many.Set("p" + std::to_string(i), i);
  many.Set("9bad", 1);
  many.Set("long_text", std::string(150, 'x'));
  Analytics::Log("many_params", &many, false);
  Analytics::Log("bad-name", &many, false);
  auto got = Got("firebase", "many_params");
  ASSERT_EQ(got.size(), 1u);
  // 32 parameters were offered and Firebase keeps 25 of them.
  EXPECT_EQ(got[0].params.size(), 25u);
  EXPECT_FALSE(got[0].params.contains("9bad"));
  // A hyphen is not allowed in a Firebase event name, so the whole event is dropped there, while
  // Facebook still receives it.
  EXPECT_TRUE(Got("firebase", "bad-name").empty());
  EXPECT_EQ(Got("facebook", "bad-name").size(), 1u);
}

TEST_F(AnalyticsTest, TheServicesLogGoesToTheDataFolder) {
  // The folder is set up before the services start, so their start-up entries are in the file and
  // count towards the five lines.
  test::TempDataFolder folder;
  BothReady();
  Analytics::OnConsentGiven();
  std::ifstream in(folder.path / "analytics.jsonl");
  std::string line, last;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    last = line;
  }
  EXPECT_GE(lines, 5);
  // Each line is a JSON document of its own. The last one is Facebook's, as that service receives
  // an event after Firebase.
  auto doc = nlohmann::json::parse(last);
  EXPECT_EQ(doc["service"], "facebook");
  EXPECT_EQ(doc["event"], "consent_given");
  EXPECT_EQ(doc["params"], (nlohmann::json{{"level", 4}, {"_valueToSum", 1.0}}));
  EXPECT_TRUE(doc.contains("time"));
}

}  // namespace
}  // namespace zarn
