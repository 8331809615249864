// Cross promotion: parsing, rank order and rotation, the tracking query (rebuilt, never appended
// twice, when the advertising id comes late), and the start screen's view with its gates.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "sdk/android/device_identity.h"
#include "sdk/android/java_bridge.h"
#include "sdk/common/advertising_id.h"
#include "services/kovel_cross_promo.h"
#include "services/kovel_cross_promo_view.h"
#include "services/promo_video_player.h"
#include "support/studio_test_env.h"
#include "util/debug/debug_tools.h"
#include "util/debug/device_console.h"

namespace zarn {
namespace {

// The ranks are out of file order, and one is written as text, "2". Sorted they give One, Two,
// Three, so the tests below can take Contents()[0] to be One.
constexpr const char* kList = R"([
  {"name": "Three", "video": "v3", "rank": 3, "link": "https://x.test/3"},
  {"name": "One", "video": "v1", "rank": 1, "link": "https://x.test/1"},
  {"name": "Two", "video": "v2", "rank": "2", "link": "https://x.test/2"}])";

// The promotion is created without Init or a list, so each test decides whether the id is asked
// for before or after the list is parsed.
struct CrossPromoTest : test::StudioTest {
  KovelCrossPromo* promo = engine->CreateNode("KovelCrossPromo")->AddComponent<KovelCrossPromo>();
  ~CrossPromoTest() override { sdk::AdvertisingId::Reset(); }
};

// One advertising id for everyone who asks: a tester's device named by the environment opens the
// console and is the id the promotion sends, whatever id the install stored.
TEST_F(CrossPromoTest, TheEnvironmentsAdvertisingIdIsTheOneTheConsoleAndThePromotionSee) {
  // The id is taken from the debug tools' own list, so the console has to accept it. The stored id
  // below is expected not to open the console.
  const std::string listed(DebugTools::AllowedIds()[0]);
  const std::string stored = "0f0f0f0f-1111-4222-8333-444444444444";
  Prefs::SetString(sdk::AdvertisingId::PrefKey, stored);
  // With the developer build forced off, whether a console appears in the two rounds depends on
  // the advertising id alone.
  sdk::DeviceIdentity::SetDeveloperBuildForTests(false);
  // The environment round comes first, so the second round also shows that the environment's id
  // did not stick: it has to see the stored one again.
  for (bool fromEnvironment : {true, false}) {
    SCOPED_TRACE(fromEnvironment ? "ZARN_ADVERTISING_ID set" : "unset");
    if (fromEnvironment) ::setenv("ZARN_ADVERTISING_ID", listed.c_str(), 1);
    KovelCrossPromo* p = engine->CreateNode("P")->AddComponent<KovelCrossPromo>();
    p->Init();
    DebugTools::Init();
    // The variable stays set until this wait is over, so an id that is read or delivered a little
    // after Init is still the environment's.
    Run(0.5);
    ::unsetenv("ZARN_ADVERTISING_ID");
    p->InitWithJson(kList);
    const std::string& id = fromEnvironment ? listed : stored;
    EXPECT_EQ(p->AdId(), id);
    // The closing "&" makes this a match of the whole value; an id that merely begins the same way
    // would not pass.
    EXPECT_NE(p->Contents()[0].Url.find("advertising_id=" + id + "&"), std::string::npos)
        << p->Contents()[0].Url;
    DeviceConsole* console = engine->FindObjectOfType<DeviceConsole>();
    EXPECT_EQ(console != nullptr, fromEnvironment);
    // A console left over from the first round would be found again in the second, where none is
    // expected. The short run after it gives the destruction its frames.
    if (console) engine->Destroy(&console->GetNode());
    Run(0.1);
  }
  EXPECT_EQ(Prefs::GetString(sdk::AdvertisingId::PrefKey, ""), stored)
      << "the environment does not replace it";
  // Clears the override, which would otherwise still be in force after this test.
  sdk::DeviceIdentity::SetDeveloperBuildForTests(std::nullopt);
}

TEST_F(CrossPromoTest, EntriesComeInRankOrderAndWrapAround) {
  promo->InitWithJson(kList);
  std::vector<std::string> shown;
  // Four calls on three entries: the fourth has to come back to the first.
  for (int i = 0; i < 4; ++i) shown.push_back(promo->GetNextContent()->GameName);
  EXPECT_EQ(shown, (std::vector<std::string>{"One", "Two", "Three", "One"}));
}

TEST_F(CrossPromoTest, BadTextLeavesTheListEmptyOrPartlyFilled) {
  struct Case {
    const char* json;
    size_t entries;
  };
  // In the fourth case the 7 ends the reading instead of being skipped, which would have left two
  // entries. The last case is very deep and also malformed, since only three of its brackets are
  // closed.
  const Case cases[] = {{"", 0},
                        {"{\"name\": 1}", 0},
                        {"[1, 2]", 0},
                        {R"([{"name": "A"}, 7, {"name": "B"}])", 1},
                        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]",
                         0}};
  for (const Case& c : cases) {
    KovelCrossPromo* p = engine->CreateNode("P")->AddComponent<KovelCrossPromo>();
    p->InitWithJson(c.json);
    EXPECT_EQ(p->Contents().size(), c.entries) << c.json;
  }
  EXPECT_EQ(promo->GetNextContent(), nullptr);
}

// A video name becomes a path under the clip folder: one that could lead elsewhere costs its entry.
TEST_F(CrossPromoTest, EntriesWhoseVideoNameIsNoPlainClipNameAreRefused) {
  // The rule is stricter than a ban on leaving the folder: a file extension, a percent sign or a
  // space is refused as well, so "clip.mp4" fails though it contains no separator.
  for (const char* video :
       {"../../../../etc/passwd", "..", "sub/clip", "/abs", "clip.mp4", "a\\b", "%2e%2e", "Zarn Red"}) {
    KovelCrossPromo* p = engine->CreateNode("P")->AddComponent<KovelCrossPromo>();
    LogCapture log;
    // The good entry comes second, to show that a refused name costs only its own entry and does
    // not end the reading, as an element that is no object does.
    p->InitWithJson(nlohmann::json::array(
                        {{{"name", "Bad"}, {"video", video}}, {{"name", "Good"}, {"video", "Zarn_Red-2"}}})
                        .dump());
    ASSERT_EQ(p->Contents().size(), 1u) << video;
    EXPECT_EQ(p->Contents()[0].GameName, "Good") << video;
    EXPECT_TRUE(log.Contains("is not a plain clip name")) << video;
  }
  KovelCrossPromo* p = engine->CreateNode("P")->AddComponent<KovelCrossPromo>();
  // Every character here is allowed, so only the length of 65 can be the reason for the refusal.
  p->InitWithJson(nlohmann::json::array({{{"video", std::string(65, 'a')}}}).dump());
  EXPECT_TRUE(p->Contents().empty());
}

TEST_F(CrossPromoTest, AListLongerThanTheViewCanShowKeepsItsFirstEntries) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < 1000; ++i) list.push_back({{"name", std::to_string(i)}, {"rank", -i}});
  LogCapture log;
  promo->InitWithJson(list.dump());
  EXPECT_EQ(promo->Contents().size(), KovelCrossPromo::MaxEntries);
  // The limit is spelled out as 64 here but taken from MaxEntries above, so a change of the
  // constant needs this text changed too.
  EXPECT_TRUE(log.Contains("1000 entries, more than 64"));
}

TEST_F(CrossPromoTest, TheTrackingQueryIsRebuiltFromTheRawLinkWhenTheIdArrivesLate) {
  // The latency has to be set before Init asks for the id. The list is then parsed while the id is
  // still missing, which gives the empty advertising_id below; the run of 1.5 s outlasts the wait.
  sdk::AdvertisingId::SetLatencyForTests(1);
  promo->Init();
  promo->InitWithJson(kList);
  EXPECT_EQ(promo->Contents()[0].Url,
            "https://x.test/1?advertising_id=&site_id=zarn_cross&ad_network=&campaign_name=v1");
  Run(1.5);
  ASSERT_TRUE(promo->AdId().has_value());
  const std::string id = *promo->AdId();
  // The usual text form of a UUID: 32 hex digits and 4 hyphens.
  EXPECT_EQ(id.size(), 36u);
  for (const auto& c : promo->Contents()) {
    EXPECT_EQ(c.Url, c.Link + "?advertising_id=" + id +
                         "&site_id=zarn_cross&ad_network=&campaign_name=" + c.VideoName);
    EXPECT_EQ(c.Url.find("advertising_id="), c.Url.rfind("advertising_id=")) << "one query only: " << c.Url;
  }
  // A link with a query of its own is continued, not given a second "?".
  EXPECT_EQ(KovelCrossPromo::TrackedUrl("market://details?id=a.b", "X", "v"),
            "market://details?id=a.b&advertising_id=X&site_id=zarn_cross&ad_network=&campaign_name=v");
  // A list parsed after the id carries it at once; the id is stable across runs.
  KovelCrossPromo* later = engine->CreateNode("Later")->AddComponent<KovelCrossPromo>();
  // The reverse order of the promotion above: here the id is already there when the list is
  // parsed. Equal addresses therefore also mean equal ids.
  later->Init();
  Run(1.5);
  later->InitWithJson(kList);
  EXPECT_EQ(later->Contents()[0].Url, promo->Contents()[0].Url);
}

// Builds the view by hand: its fields are filled before Awake is called, so Awake finds the text,
// button and player in place. Of the two entries only the first has a clip, and opened collects
// the addresses a tap would send to the system.
struct CrossPromoViewTest : CrossPromoTest {
  Node* root = engine->CreateNode("CrossPromo");
  KovelCrossPromoView* view = nullptr;
  Text* name = nullptr;
  std::vector<std::string> opened;
  CrossPromoViewTest() {
    name = engine->CreateNode("Name", root)->AddComponent<Text>();
    view = root->AddComponent<KovelCrossPromoView>();
    view->GameNameText = name;
    view->RootButton = root->AddComponent<Button>();
    view->VideoPlayer = engine->CreateNode("Video", root)->AddComponent<PromoVideoPlayer>();
    view->Awake();
    sdk::SystemOpener::SetHandler([this](const std::string& url) { opened.push_back(url); });
    promo->InitWithJson(
        R"([{"name": "Zarn Ball Red", "video": "Zarn_Red", "rank": 1, "link": "https://x.test/red"},
                            {"name": "Gone", "video": "no_such_clip", "rank": 2, "link": "https://x.test/gone"}])");
  }
  // The handler captures this fixture, so it must be taken out before the fixture is gone.
  ~CrossPromoViewTest() override { sdk::SystemOpener::SetHandler(nullptr); }
};

TEST_F(CrossPromoViewTest, LevelAndAbGroupGateTheViewAndATapOpensTheTrackedAddress) {
  view->OnTap();  // nothing shown yet
  EXPECT_TRUE(opened.empty());
  struct Case {
    int level, group;
    bool shows;
  };
  // Both gates have to pass: level 3 fails in group 1, level 4 fails in group 0, and level 4 in
  // group 1 shows the view.
  for (Case c : {Case{3, 1, false}, Case{4, 0, false}, Case{4, 1, true}}) {
    // Hidden again before each case, so an active view can only come from this call of PlayNext.
    root->SetActive(false);
    view->PlayNext(promo, c.level, c.group);
    EXPECT_EQ(root->ActiveSelf(), c.shows) << c.level << " " << c.group;
  }
  EXPECT_EQ(name->GetText(), "Zarn Ball Red");
  EXPECT_TRUE(view->VideoPlayer->IsPlaying());
  view->OnTap();
  ASSERT_EQ(opened.size(), 1u);
  // rfind with position 0 tests for a prefix, so the id after it, which differs between installs,
  // is not compared.
  EXPECT_EQ(opened[0].rfind("https://x.test/red?advertising_id=", 0), 0u);
}

TEST_F(CrossPromoViewTest, AMissingClipHidesTheViewAndIsLoggedOnce) {
  int warnings = 0;
  int listener = Log::AddListener([&](LogLevel level, std::string_view m) {
    if (level == LogLevel::Warning && m.find("no_such_clip") != std::string_view::npos) ++warnings;
  });
  // Level 10 in group 1 passes both gates. The missing clip comes up on the second and fourth
  // calls, so the view ends hidden, and the second failure must add no warning.
  for (int i = 0; i < 4; ++i) view->PlayNext(promo, 10, 1);  // red, gone, red, gone
  // The listener refers to a local counter and must not outlive this test.
  Log::RemoveListener(listener);
  EXPECT_FALSE(root->ActiveSelf());
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace zarn
