/*
 * Drives the A/B test component with JSON definitions and checks the chosen group, the typed
 * values, the stored preferences and the queued analytics events. A test usually calls Start,
 * feeds definitions through Apply or InitWithJson, then reads ActiveTests, the typed getters and
 * Prefs. SelectedGroup holds a group index from 0 up, or a state: -1 outside the test, -2
 * undecided, -3 purged. Decisions live in Prefs and outlast the component, so loops that need a
 * new player clear the store before calling Start again.
 */
#include "ab/kovel_ab.h"

#include <cmath>
#include <cstdio>

#include "support/studio_test_env.h"

namespace zarn {
namespace {

using test::StudioTest;

struct KovelABTest : StudioTest {
  // Null until Start runs, and replaced by each later Start, so references taken from Tuning() or
  // CrossPromo() belong to the earlier instance after a restart.
  KovelAB* ab = nullptr;

  // A fresh install (or a restart when the store is kept) with the "tuning" test registered.
  KovelAB* Start() {
    // A new node on each call, so a second Start in one test can learn about earlier decisions
    // only from the store.
    ab = NewNode("KovelAB")->AddComponent<KovelAB>();
    // The defaults declare which keys exist and which type each has: "count" is an int, so the
    // text "7.9" from a definition ends up as 7.
    ab->RegisterTest("tuning",
                     {{"speed", 1.5f}, {"label", std::string("plain")}, {"count", 3}, {"on", true}});
    ab->Init();
    return ab;
  }
  // Registered tests come after cross_promo, which holds slot 0 without being registered here.
  AbTestData& Tuning() { return ab->ActiveTests[1]; }
  AbTestData& CrossPromo() { return ab->ActiveTests[0]; }
  // The parse here throws on malformed text, so the tests for unreadable input go through
  // InitWithJson instead.
  void Apply(const std::string& json, int level = 5, const std::string& appVer = "1.0.0") {
    ab->ParseTests(nlohmann::json::parse(json), level, "ios", appVer);
  }
  // The extra text is spliced in between "name" and "groups", so it must be empty or end with a
  // comma. Shares add up in order: with 0.2 and 0.3, a draw below 0.2 gives "slow", one from there
  // up to 0.5 gives "fast", and the rest stay outside.
  static std::string TwoGroups(const std::string& extra = "", const char* shareA = "0.5",
                               const char* shareB = "0.5") {
    // The groups differ on purpose: "slow" has no label, while "fast" has no count or on and adds
    // an undeclared key, so both kept defaults and ignored keys can be seen.
    return std::string(R"([{"type":"tuning","name":"tune_v1",)") + extra + R"("groups":[
      {"group":"slow","percent":)" +
           shareA + R"(,"values":{"speed":0.5,"count":"7.9","on":"FALSE"}},
      {"group":"fast","percent":)" +
           shareB + R"(,"values":{"speed":2,"label":"quick","unknown":1}}]}])";
  }
  // Copies matching events in queue order and leaves the queue as it is, so events from earlier
  // steps of the same test are counted too.
  std::vector<Analytics::QueuedEvent> Queued(const std::string& name) {
    std::vector<Analytics::QueuedEvent> out;
    for (const auto& e : Analytics::Queue())
      if (e.first == name) out.push_back(e);
    return out;
  }
};

TEST_F(KovelABTest, NothingStoredReadsUndecidedWithDefaultValues) {
  Start();
  EXPECT_EQ(Tuning().SelectedGroup, -2);
  EXPECT_EQ(CrossPromo().Type, "cross_promo");
  EXPECT_TRUE(CrossPromo().DefaultValues.empty());
  EXPECT_FLOAT_EQ(ab->GetFloat("speed"), 1.5f);
  EXPECT_EQ(ab->GetString("label"), "plain");
  EXPECT_EQ(ab->GetInt("count"), 3);
  EXPECT_TRUE(ab->GetBool("on"));
}

TEST_F(KovelABTest, EnteringAGroupConvertsDeclaredValuesStoresThemAndQueuesTheEnterEvent) {
  Start();
  Apply(TwoGroups("", "1.01", "0"));  // a share above 1 catches every draw
  EXPECT_EQ(Tuning().SelectedGroup, 0);
  EXPECT_FLOAT_EQ(ab->GetFloat("speed"), 0.5f);
  EXPECT_EQ(ab->GetInt("count"), 7);           // numeric text, fraction dropped
  EXPECT_FALSE(ab->GetBool("on"));             // "FALSE" in any case
  EXPECT_EQ(ab->GetString("label"), "plain");  // declared but not in the group's values: kept
  // The fallback 99 differs from the expected 0, so this passes only if the group index was really
  // written; the 9 below does the same for the bool.
  EXPECT_EQ(Prefs::GetInt("tuning", 99), 0);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("tuning_speed"), 0.5f);
  EXPECT_EQ(Prefs::GetInt("tuning_count"), 7);
  EXPECT_EQ(Prefs::GetInt("tuning_on", 9), 0);
  auto enter = Queued("ABTestEnter");
  ASSERT_EQ(enter.size(), 1u);
  // The definition's name serves as the parameter key with the group name as its value, next to
  // the level that was handed to Apply.
  EXPECT_EQ(*enter[0].second, (EventParams{{"tune_v1", std::string("slow")}, {"level", 5}}));
}

// A value no float holds (1e39) is refused where it is set: the value in use and the store keep the
// default, and the store file stays loadable (it once saved such a value as null).
TEST_F(KovelABTest, AValueNoFloatHoldsKeepsTheOldValue) {
  for (const char* speed : {"1e39", "-1e39"}) {
    SCOPED_TRACE(speed);
    Start();
    LogCapture log;
    Apply(std::string(
              R"([{"type":"tuning","name":"t","groups":[{"group":"g","percent":1.01,"values":{"speed":)") +
          speed + R"(,"count":4}}]}])");
    EXPECT_EQ(Tuning().SelectedGroup, 0);
    EXPECT_TRUE(log.Contains("[KovelAB] tuning/speed: ") && log.Contains("is no finite float")) << log.Text();
    EXPECT_FLOAT_EQ(ab->GetFloat("speed"), 1.5f);
    EXPECT_FALSE(Prefs::HasKey("tuning_speed"));
    // The count in the same group still arrives: a refused value does not stop the others or the
    // enrolment.
    EXPECT_EQ(ab->GetInt("count"), 4);
    // Without this the second pass would start with group 0 already stored and would not enter the
    // group afresh.
    Prefs::DeleteAll();
  }
}

TEST_F(KovelABTest, UndeclaredValueKeysAreIgnored) {
  Start();
  // A share of 0 can't be joined, as no draw lies below 0, so the running total of 1.01 sends
  // every draw to the second group.
  Apply(TwoGroups("", "0", "1.01"));
  EXPECT_EQ(Tuning().SelectedGroup, 1);
  EXPECT_EQ(ab->GetString("label"), "quick");
  EXPECT_EQ(Tuning().ActualValues.count("unknown"), 0u);
  EXPECT_FALSE(Prefs::HasKey("tuning_unknown"));
}

TEST_F(KovelABTest, StoredDecisionAndValuesSurviveARestart) {
  Start();
  Apply(TwoGroups("", "0", "1.01"));
  Start();  // same store, new engine instance
  // No definitions were applied after the restart, so the group and its values can come only from
  // the store.
  EXPECT_EQ(Tuning().SelectedGroup, 1);
  EXPECT_FLOAT_EQ(ab->GetFloat("speed"), 2.0f);
  EXPECT_EQ(ab->GetString("label"), "quick");
}

TEST_F(KovelABTest, SharesLeaveTheRestOutAndThoseAreNeverDrawnAgain) {
  int outside = 0, inA = 0, inB = 0;
  const int players = 400;
  for (int p = 0; p < players; ++p) {
    Prefs::ResetForTests();
    // A fixed seed per player gives varied draws across the loop, yet the same counts in every
    // run.
    Random::InitState(1000 + p);
    Start();
    Apply(TwoGroups("", "0.2", "0.3"));
    int g = Tuning().SelectedGroup;
    outside += g == -1;
    inA += g == 0;
    inB += g == 1;
    if (g == -1) {
      // Comparing draw counts shows more than the unchanged state does: a second draw could have
      // left the player outside again by chance.
      uint64_t draws = Random::DrawCount();
      Apply(TwoGroups("", "0.2", "0.3"));
      EXPECT_EQ(Tuning().SelectedGroup, -1);
      EXPECT_EQ(Random::DrawCount(), draws) << "a player outside the test was drawn again";
    }
  }
  EXPECT_EQ(outside + inA + inB, players);
  // For 400 players the standard deviations are about 0.025, 0.020 and 0.023, so each tolerance is
  // roughly three of them wide. Changing the number of players or the seeds means checking these
  // bounds again.
  EXPECT_NEAR(outside / double(players), 0.5, 0.08);
  EXPECT_NEAR(inA / double(players), 0.2, 0.06);
  EXPECT_NEAR(inB / double(players), 0.3, 0.07);
}

TEST_F(KovelABTest, AGroupIsJoinedOnlyWhenTheRunningShareIsStrictlyAboveTheDraw) {
  // Peeks at the first value of this seed; seeding again before Start makes Apply compare its
  // share with the same number. Any extra draw in between would break the match.
  Random::InitState(77);
  const float r = Random::Value();
  char exact[32], above[32];
  // Nine significant digits are enough for a float to survive the trip through text unchanged, so
  // the share equals the draw exactly.
  std::snprintf(exact, sizeof exact, "%.9g", static_cast<double>(r));
  // The next representable float above the draw, the smallest share that can still take the player
  // in.
  std::snprintf(above, sizeof above, "%.9g", static_cast<double>(std::nextafter(r, 2.0f)));
  for (auto [share, expected] : {std::pair{exact, -1}, std::pair{above, 0}}) {
    Prefs::ResetForTests();
    Random::InitState(77);
    Start();
    Apply(std::string(R"([{"type":"tuning","name":"t","groups":[{"group":"a","percent":)") + share + "}]}]");
    EXPECT_EQ(Tuning().SelectedGroup, expected) << "share " << share << " against draw " << r;
  }
}

TEST_F(KovelABTest, ConditionsTable) {
  Start();
  struct Case {
    const char* conditions;
    int level;
    const char* platform;
    const char* appVer;
    bool holds;
  };
  // Versions compare part by part as numbers, so 1.9.9 is below 1.10 although it sorts above it as
  // text. A missing part ranks below 0, which makes 1.2 smaller than 1.2.0 and not equal to it.
  const Case cases[] = {
      {R"({"level":{"condition":">=","level":5}})", 5, "ios", "1.0", true},
      {R"({"level":{"condition":">=","level":5}})", 4, "ios", "1.0", false},
      {R"({"level":{"condition":">","level":5}})", 5, "ios", "1.0", false},
      {R"({"level":{"condition":"<=","level":5}})", 5, "ios", "1.0", true},
      {R"({"level":{"condition":"=","level":"5"}})", 5, "ios", "1.0", true},
      {R"({"level":{"condition":"!=","level":5}})", 4, "ios", "1.0", true},  // unknown operator acts as "<"
      {R"({"level":{"condition":"!=","level":5}})", 6, "ios", "1.0", false},
      {R"({"level":{"condition":"<","level":0}})", -1, "ios", "1.0", true},  // signed comparison
      {R"({"platform":"android"})", 5, "ios", "1.0", false},
      {R"({"platform":"ios"})", 5, "ios", "1.0", true},
      {R"({"platform":"IOS"})", 5, "ios", "1.0", false},
      {R"({"version":{"condition":"=","version":"1.2"}})", 5, "ios", "1.2.0", false},
      {R"({"version":{"condition":"<","version":"1.2.0"}})", 5, "ios", "1.2", true},
      {R"({"version":{"condition":">=","version":"1.10"}})", 5, "ios", "1.9.9", false},
      {R"({"version":{"condition":"=","version":"2.0.1.3"}})", 5, "ios", "2.0.1.3", true},
      {R"({"version":{"condition":">","version":"1"}})", 5, "ios", "2.0", false},  // one part: bad version
      {R"({"version":{"condition":">","version":"1.0"}})", 5, "ios", "2.x", false},
      {R"({"level":{"condition":">=","level":1},"platform":"ios"})", 3, "ios", "1.0", true},
      {R"({"level":{"condition":">=","level":1},"platform":"android"})", 3, "ios", "1.0", false},
  };
  for (const auto& c : cases) {
    // The checks are called directly, without groups or draws, so a row's result depends on its
    // conditions alone; they must all hold.
    auto checks = ab->ParseConditions(nlohmann::json::parse(c.conditions));
    bool all = true;
    for (auto& check : checks) all = all && check(c.level, c.platform, c.appVer);
    EXPECT_EQ(all, c.holds) << c.conditions << " level " << c.level << " app " << c.appVer;
  }
}

TEST_F(KovelABTest, ABadVersionFailsTheCheckWithTheErrorLine) {
  Start();
  Log::SetMinimumLevel(LogLevel::Debug);
  LogCapture log;
  // The share of 1.01 would take in any player, so ending up outside can only be the work of the
  // failed version check.
  Apply(TwoGroups(R"("conditions":{"version":{"condition":"=","version":"1"}},)", "1.01", "0"), 5, "1.0.0");
  Log::SetMinimumLevel(LogLevel::Info);
  EXPECT_TRUE(log.Contains("Error on app version check given: 1, actual: 1.0.0"));
  EXPECT_EQ(Tuning().SelectedGroup, -1);
  // A failed condition is stored as -1 and not left undecided, so it still counts after a restart.
  EXPECT_EQ(Prefs::GetInt("tuning", 99), -1);
}

TEST_F(KovelABTest, PurgeOfAGroupMemberRestoresDefaultsAndQueuesThatGroupsName) {
  Start();
  Apply(TwoGroups("", "0", "1.01"));
  ASSERT_EQ(Tuning().SelectedGroup, 1);
  // The purge works with the value 0 as well: it is the presence of the key that counts here.
  Apply(TwoGroups(R"("purge":0,)"));
  EXPECT_EQ(Tuning().SelectedGroup, -3);
  EXPECT_EQ(Prefs::GetInt("tuning"), -3);
  EXPECT_FLOAT_EQ(ab->GetFloat("speed"), 1.5f);
  EXPECT_EQ(ab->GetString("label"), "plain");
  // The defaults are written over the group's values in the store too, so a restart does not bring
  // "quick" back.
  EXPECT_EQ(Prefs::GetString("tuning_label"), "plain");
  auto purge = Queued("PurgeAbTest");
  ASSERT_EQ(purge.size(), 1u);
  EXPECT_EQ(*purge[0].second, (EventParams{{"type", std::string("tuning")},
                                           {"name", std::string("tune_v1")},
                                           {"group", std::string("fast")}}));

  // A purged test is final: the definition without "purge" does not enrol again.
  uint64_t draws = Random::DrawCount();
  // A share that catches every draw meets a purged player and has no effect; the equal draw count
  // shows that no draw was even made.
  Apply(TwoGroups("", "1.01", "0"));
  EXPECT_EQ(Tuning().SelectedGroup, -3);
  EXPECT_EQ(Random::DrawCount(), draws);
}

TEST_F(KovelABTest, PurgeOfAPlayerOutsideTheTestChangesNothing) {
  for (int state : {-2, -1}) {
    Prefs::ResetForTests();
    // The state has to be stored before Start, which reads it; for -2 an empty store is enough.
    if (state == -1) Prefs::SetInt("tuning", -1);
    Start();
    // Taken after Start, so that anything queued during startup is not held against the purge.
    size_t queued = Analytics::Queue().size();
    Apply(TwoGroups(R"("purge":true,)"));
    EXPECT_EQ(Tuning().SelectedGroup, state);
    EXPECT_EQ(Analytics::Queue().size(), queued);
  }
}

TEST_F(KovelABTest, PurgeNamesTheGroupFromWhateverGroupsHolds) {
  struct Case {
    const char* groups;
    const char* expected;
  };
  // The stored index is 1. An object in place of the array gives the text "-3", a missing "groups"
  // gives an empty name, and so does a one-element array, where index 1 is past the end.
  for (auto c :
       {Case{R"("groups":{"x":1},)", "-3"}, Case{"", ""}, Case{R"("groups":[{"group":"only"}],)", ""}}) {
    Relaunch();
    Prefs::ResetForTests();
    Prefs::SetInt("tuning", 1);
    Start();
    Apply(std::string(R"([{"type":"tuning","name":"n",)") + c.groups + R"("purge":1}])");
    auto purge = Queued("PurgeAbTest");
    ASSERT_EQ(purge.size(), 1u) << c.groups;
    EXPECT_EQ(ToText(*purge[0].second->Find("group")), c.expected) << c.groups;
  }
}

TEST_F(KovelABTest, RolloutTakesInPlayersOutsideTheTestButNotGroupMembers) {
  struct Case {
    int stored;
    int expected;
  };
  // "fast" is index 1, so undecided and outside players move to 1, while a member of group 0 stays
  // put and a purged player remains purged.
  for (auto c : {Case{-2, 1}, Case{-1, 1}, Case{0, 0}, Case{-3, -3}}) {
    Relaunch();
    Prefs::ResetForTests();
    Prefs::SetInt("tuning", c.stored);
    Start();
    Apply(TwoGroups(R"("rollout":"fast",)"));
    EXPECT_EQ(Tuning().SelectedGroup, c.expected) << "stored " << c.stored;
    if (c.expected == 1) {
      EXPECT_EQ(ab->GetString("label"), "quick");
    }
    EXPECT_TRUE(Analytics::Queue().empty()) << "a rollout raises no event";
  }
}

TEST_F(KovelABTest, RolloutToAnUnlistedGroupChangesNothing) {
  Prefs::SetInt("tuning", -1);
  Start();
  uint64_t draws = Random::DrawCount();
  Apply(TwoGroups(R"("rollout":"missing",)"));
  EXPECT_EQ(Tuning().SelectedGroup, -1);
  EXPECT_EQ(Random::DrawCount(), draws);
}

TEST_F(KovelABTest, InactiveDefinitionsLeaveEveryoneWhereTheyAre) {
  // A JSON false, the text "False" and an empty text all switch a definition off, while "yes"
  // further down leaves it on.
  for (const char* active : {R"("active":false,)", R"("active":"False",)", R"("active":"",)"}) {
    Prefs::ResetForTests();
    Start();
    // The share would catch every draw, so -2 shows that the definition was skipped. The player
    // stays undecided, not outside, and can still be drawn once the test is active.
    Apply(TwoGroups(active, "1.01", "0"));
    EXPECT_EQ(Tuning().SelectedGroup, -2) << active;
  }
  Prefs::ResetForTests();
  Start();
  Apply(TwoGroups(R"("active":"yes",)", "1.01", "0"));
  EXPECT_EQ(Tuning().SelectedGroup, 0);
}

TEST_F(KovelABTest, TypedLookupsGiveZeroOnATypeMismatch) {
  Start();
  EXPECT_FLOAT_EQ(ab->GetFloat("count"), 0.0f);  // an integer is not converted
  EXPECT_EQ(ab->GetInt("speed"), 0);
  EXPECT_EQ(ab->GetString("speed"), "");
  EXPECT_FALSE(ab->GetBool("count"));
  EXPECT_EQ(ab->GetLong("count"), 0);
  EXPECT_EQ(ab->GetInt("nothing"), 0);
  // Setting a value replaces its type as well: "count" now holds a 64-bit integer, so GetLong
  // finds it and GetInt, which read it before, gives 0.
  ab->SetAbValue("count", int64_t{1} << 40);
  EXPECT_EQ(ab->GetLong("count"), int64_t{1} << 40);
  EXPECT_EQ(ab->GetInt("count"), 0);
  // A key that no test declares is not created by setting it, so the lookup still returns null.
  ab->SetAbValue("nothing", 5);
  EXPECT_EQ(ab->GetVal("nothing"), nullptr);
}

// A result of 0 does not tell whether the player is in the first group or in none; code that needs
// the difference has to look at SelectedGroup.
TEST_F(KovelABTest, GetGroupIsZeroForTheFirstGroupOutsideTheTestAndUnknownTypes) {
  Start();
  for (int state : {0, -1, -2, -3}) {
    CrossPromo().SelectedGroup = state;
    EXPECT_EQ(ab->GetGroup("cross_promo"), 0);
  }
  CrossPromo().SelectedGroup = 2;
  EXPECT_EQ(ab->GetGroup("cross_promo"), 2);
  EXPECT_EQ(ab->GetGroup("nope"), 0);
}

TEST_F(KovelABTest, ParseGroupTurnsNegativeStatesIntoDefault) {
  EXPECT_EQ(ABGroupExtensions::ParseGroup(-3), ABGroup::Default);
  EXPECT_EQ(ABGroupExtensions::ParseGroup(-1), ABGroup::A);
  EXPECT_EQ(ABGroupExtensions::ParseGroup(1), ABGroup::B);
  // A number without an enumerator of its own passes through unchanged and is not clamped.
  EXPECT_EQ(static_cast<int>(ABGroupExtensions::ParseGroup(9)), 9);
}

TEST_F(KovelABTest, UnreadableTextIsLoggedAndChangesNothing) {
  Start();
  // Balanced brackets make this valid JSON, but 200 levels deep; it has to be refused like broken
  // text and not be taken for a list of definitions.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  for (const std::string& text :
       {std::string("not json"), std::string(R"({"type":"tuning"})"), std::string(), deep}) {
    LogCapture log;
    ab->InitWithJson(text, 3);
    EXPECT_TRUE(log.Contains("Could not parse json.")) << text.substr(0, 20);
    EXPECT_EQ(Tuning().SelectedGroup, -2);
  }
  EXPECT_FALSE(Prefs::HasKey("tuning"));
}

TEST_F(KovelABTest, ABadDefinitionIsLoggedAndTheOthersStillRun) {
  ab = NewNode("KovelAB")->AddComponent<KovelAB>();
  // Five tests share the key "v", each with its own value, and take slots 1 to 5 behind
  // cross_promo.
  for (const char* t : {"t1", "t2", "t3", "t4", "t5"}) ab->RegisterTest(t, {{"v", 1}});
  ab->Init();
  LogCapture log;
  // A share of 2 is above any draw, so every definition that can be read is sure to enrol. Only t1
  // and t5 are well formed; the entries between them each break a different part.
  ab->InitWithJson(R"([
    {"type":"t1","name":"a","groups":[{"group":"g","percent":2,"values":{"v":10}}]},
    "just text",
    {"type":"t2","name":"b","groups":{"group":"g"}},
    {"type":"t3","name":"c","groups":[{"group":"g","percent":2,"values":[1,2]}]},
    {"type":"t4","name":"d","conditions":[1],"groups":[{"group":"g","percent":2}]},
    {"type":"t5","name":"e","groups":[{"group":"g","percent":2,"values":{"v":"50"}}]}
  ])",
                   0);
  EXPECT_EQ(ab->ActiveTests[1].SelectedGroup, 0);
  EXPECT_EQ(ab->ActiveTests[5].SelectedGroup, 0);
  // With several tests declaring "v", the lookup answers with t1's 10 and not t5's 50, which is
  // why t5 is read from its own slot below.
  EXPECT_EQ(ab->GetInt("v"), 10);
  EXPECT_EQ(ab->ActiveTests[5].ActualValues["v"], AbValue(50));
  for (int i : {2, 3, 4}) {
    EXPECT_EQ(ab->ActiveTests[i].SelectedGroup, -2) << ab->ActiveTests[i].Type;
    // Nothing is stored for a rejected definition, so a corrected one can still enrol the player
    // later.
    EXPECT_FALSE(Prefs::HasKey(ab->ActiveTests[i].Type));
  }
  EXPECT_TRUE(log.Contains("[KovelAB] test definition is not an object"));
  EXPECT_TRUE(log.Contains("[KovelAB] \"groups\" is not an array"));
  EXPECT_TRUE(log.Contains("[KovelAB] \"values\" is not an object"));
  EXPECT_TRUE(log.Contains("[KovelAB] \"conditions\" is not an object"));
}

TEST_F(KovelABTest, UnknownTypesAreIgnored) {
  Start();
  Log::SetMinimumLevel(LogLevel::Debug);
  LogCapture log;
  Apply(R"([{"type":"other","name":"x","groups":[{"group":"g","percent":2}]}])");
  Log::SetMinimumLevel(LogLevel::Info);
  EXPECT_TRUE(log.Contains("Unknown test. Ignoring. Test name: other"));
  EXPECT_TRUE(Analytics::Queue().empty());
}

TEST_F(KovelABTest, PartialKeyOverrideStoresOnlyAndTakesEffectAtTheNextStart) {
  Start();
  LogCapture log;
  // "promo" is only part of the registered type "cross_promo", yet the full type is the key that
  // gets written.
  ab->SetAbWithPartialKey("promo", 2);
  EXPECT_EQ(Prefs::GetInt("cross_promo"), 2);
  EXPECT_EQ(CrossPromo().SelectedGroup, -2);
  EXPECT_TRUE(log.Contains("[Ab]  test name: cross_promo to value 2. Kill the game to see the effect."));
  Start();
  EXPECT_EQ(ab->GetGroup("cross_promo"), 2);
}

TEST_F(KovelABTest, LogListsGroupsAndValues) {
  Start();
  Tuning().SelectedGroup = 1;
  CrossPromo().SelectedGroup = -1;
  // Tests appear in slot order, but values in key order: "count" comes first although "speed" was
  // declared first.
  EXPECT_EQ(ab->Describe(),
            "\n[ current ab values ]\n\n"
            "-----  cross_promo -----\n-----  group: not_entered -----\n-------------------------\n"
            "-----  tuning -----\n-----  group: B -----\n"
            " count  => 3 \n label  => plain \n on  => True \n speed  => 1.5 \n-------------------------\n");
  Tuning().SelectedGroup = -3;
  EXPECT_NE(ab->Describe().find("group: > -----"), std::string::npos);
}

}  // namespace
}  // namespace zarn
