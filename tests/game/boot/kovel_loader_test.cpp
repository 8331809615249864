// The boot order: when the game scene appears for processes that finish early, late or never, and
// for a consent question that is not asked, answered early, answered late or never answered.
#include "game/boot/kovel_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "ab/kovel_ab.h"
#include "engine/assets/paths.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/boot/consent_screen.h"
#include "game/flow/game_controller.h"
#include "sdk/ads/test_ad_network.h"
#include "sdk/android/java_bridge.h"
#include "sdk/build_settings.h"
#include "sdk/common/service_log.h"
#include "sdk/firebase/remote_config.h"
#include "sdk/notifications/local_notifications.h"
#include "services/consent_data_controller.h"
#include "services/kovel_cross_promo.h"
#include "services/kovel_cross_promo_view.h"
#include "services/promo_video_player.h"
#include "support/studio_test_env.h"
#include "support/ui_links.h"
#include "ui/settings/withdraw_screen.h"

namespace zarn {
namespace {

// Tests tick by this fixed step, so their seconds are game time, not wall time: a limit of 20 s is
// about 1200 ticks, however long they take to run.
constexpr double kFrame = 1.0 / 60;

struct BootTest : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("zarn_boot_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    test::ResetSdk();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Paths::SetDataFolder(dir.string());
    Prefs::Open((dir / "prefs.json").string());
    engine = std::make_unique<Engine>();
    Screen::SetSize(540, 960);
    sdk::RemoteConfig::SetDefaults({{"ab", "[]"}, {"cross_promo", "[]"}});
  }
  void TearDown() override {
    engine.reset();
    test::ResetSdk();
    std::filesystem::remove_all(dir);
  }

  /// A remote-configuration file in the data folder as the fetch's source.
  void RemoteValues(const std::string& json) {
    const std::string file = (dir / "remote_config.json").string();
    // The unnamed stream closes at the end of this statement, so the file is complete before it
    // becomes the source.
    std::ofstream(file) << json;
    sdk::RemoteConfig::SetSource(file);
  }

  KovelLoader& Boot(float delay = 0) {
    Scene* scene = SceneManager::LoadScene("Boot");
    EXPECT_NE(scene, nullptr);
    SceneManager::SetActiveScene(scene);
    KovelLoader::Instance()->DelaySceneLoad = delay;
    return *KovelLoader::Instance();
  }
  ConsentDataController& Consent() { return *KovelLoader::Instance()->ConsentDataControllerRef; }

  /// Frames until the remote values were handed over ("Finished getting remote config."), in wall
  /// time: the fetch runs on a worker, which a busy machine may keep waiting.
  bool WaitForRemoteValues() {
    bool finished = false;
    // The listener writes to a local variable by reference, so it has to be removed before this
    // function returns.
    int listener = Log::AddListener([&](LogLevel, std::string_view m) {
      if (m.find("Finished getting remote config.") != std::string_view::npos) finished = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
      // Every pass advances the game by a full frame but sleeps only a millisecond, so the
      // hand-over may already be past when this returns. HandOver then reports the stored time on
      // its first check.
      engine->Tick(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Log::RemoveListener(listener);
    return finished;
  }

  /// Game seconds until the hand-over (answering consent at `answerAt` if asked), or -1 by `limit`.
  double HandOver(double answerAt = -1, double limit = 20) {
    for (double t = 0; t < limit; t += kFrame) {
      if (KovelLoader::Instance()->State() == BootState::HandedOver)
        return KovelLoader::Instance()->HandOverTime();
      if (answerAt >= 0 && t >= answerAt && Consent().IsConsentWaiting) Consent().OnConsentOfDataGiven();
      engine->Tick(kFrame);
    }
    return -1;
  }
};

TEST_F(BootTest, TheGameSceneAppearsWhenTheProcessesEndOrAtTheTimeOutButNeverBeforeConsent) {
  struct Case {
    const char* name;
    double adInit;  // seconds the ad service takes to start
    bool consentApplies;
    bool consentStored;  // given in an earlier run
    double answerAt;     // -1: never answered
    float delay;         // DelaySceneLoad
    double lo, hi;       // when the game scene appears; -1: not within 20 s
    bool fetchHangs = false;
  };
  const Case cases[] = {
      {"all early, no question", 0.3, false, false, -1, 0, 0.3, 0.5},
      {"all early, with DelaySceneLoad", 0.3, false, false, -1, 1, 1.3, 1.5},
      {"ads late", 3, false, false, -1, 0, 3.0, 3.2},
      // Until the ad service answers nobody knows whether to ask, so the time-out does not open.
      {"ads later than the time-out", 7, false, false, -1, 0, 7.0, 7.1},
      {"ads never start", 1000, false, false, -1, 0, 10.0, 10.2},
      {"the remote fetch hangs", 0.3, false, false, -1, 0, 4.99, 5.1, true},
      {"question answered early", 0.3, true, false, 2, 0, 2.0, 2.1},
      {"question answered after the time-out", 0.3, true, false, 8, 0, 8.0, 8.1},
      {"question never answered", 0.3, true, false, -1, 0, -1, -1},
      {"consent given before is not asked again", 0.3, true, true, -1, 0, 0.3, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    sdk::TestAdNetwork::Script().initLatency = c.adInit;
    sdk::TestAdNetwork::Script().consentDialogState =
        c.consentApplies ? sdk::ConsentDialogState::Applies : sdk::ConsentDialogState::DoesNotApply;
    if (c.consentStored) Prefs::SetInt(ConsentDataController::DataConsentGivenKey, 1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    if (c.fetchHangs) {
      sdk::SetHttpClient(
          [released](const std::string&, double, const std::atomic<bool>*, std::string&, std::string& error) {
            released.wait();
            error = "released";
            return false;
          });
      sdk::RemoteConfig::SetSource("http://127.0.0.1:9/config");
    }
    Boot(c.delay);
    const double at = HandOver(c.answerAt);
    release.set_value();
    sdk::SetHttpClient(nullptr);
    if (c.lo < 0) {
      EXPECT_EQ(at, -1);
      EXPECT_TRUE(Consent().IsConsentWaiting);
      EXPECT_EQ(GameController::Instance(), nullptr);
      continue;
    }
    EXPECT_GE(at, c.lo);
    EXPECT_LE(at, c.hi);
    ASSERT_NE(GameController::Instance(), nullptr);
    EXPECT_TRUE(GameController::Instance()->LevelRef);
  }
}

// Both answers are real: either lets the game on and loads ads (personalised only after Accept),
// is remembered so the next start does not ask, and raises its own event after the question's.
// "My data" later grants or withdraws without putting the question back over the game.
TEST_F(BootTest, AdsLoadOnlyAfterAnAnswerAndEitherAnswerIsRememberedWithItsEventsInOrder) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "no thanks");
    TearDown();
    SetUp();
    sdk::TestAdNetwork::Script().consentDialogState = sdk::ConsentDialogState::Applies;
    Boot();
    HandOver(-1, 3);
    auto* screen = dynamic_cast<ConsentScreen*>(Consent().ConsentScreen.Get());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsShown());
    EXPECT_FALSE(sdk::TestAdNetwork::Banner().created);  // no ad before the answer
    ASSERT_TRUE(screen->GiveConsentButton && screen->RefuseConsentButton);
    (accept ? screen->GiveConsentButton : screen->RefuseConsentButton)->Press();
    EXPECT_GT(HandOver(), 0) << "the game opens after either answer";
    for (int i = 0; i < 180; ++i) engine->Tick(kFrame);
    EXPECT_FALSE(screen->IsShown());
    EXPECT_EQ(sdk::TestAdNetwork::HasUserConsent(), accept);
    EXPECT_TRUE(sdk::TestAdNetwork::Banner().created) << "a refusal still gets (non-personalised) ads";
    EXPECT_EQ(Prefs::GetInt(ConsentDataController::DataConsentGivenKey, 0),
              accept ? ConsentDataController::ConsentGiven : ConsentDataController::ConsentRefused);
    EXPECT_FALSE(Consent().CanRequestConsentOfData()) << "not asked again at the next start";

    // "My data" flips the answer; the game goes on and the banner stays.
    accept ? Consent().OnWithdrawOfConsent() : Consent().OnConsentOfDataGiven();
    EXPECT_FALSE(screen->IsShown());
    EXPECT_FALSE(Consent().IsConsentWaiting);
    EXPECT_EQ(sdk::TestAdNetwork::HasUserConsent(), !accept);
    EXPECT_TRUE(sdk::TestAdNetwork::Banner().visible);
    EXPECT_FALSE(Consent().CanRequestConsentOfData());

    std::vector<std::string> order;
    for (const auto& e : sdk::ServiceLog::Recent())
      if (e.service == "firebase" && e.event.rfind("consent_", 0) == 0) order.push_back(e.event);
    EXPECT_EQ(order, accept
                         ? (std::vector<std::string>{"consent_popup", "consent_given", "consent_withdraw"})
                         : (std::vector<std::string>{"consent_popup", "consent_refused", "consent_given"}));
  }
}

// The A/B group of "cross_promo" is what the player sees: group B gets the start screen's
// promotion, playing its clip; group A (0) does not.
TEST_F(BootTest, RemoteValuesReachTheAbEngineAndTheirGroupShowsOrHidesThePromotion) {
  for (const char* group : {"B", "A"}) {
    SCOPED_TRACE(group);
    TearDown();
    SetUp();
    Prefs::SetInt(GameController::LevelPrefKey, 6);
    RemoteValues(std::string(R"({"ab": [{"type": "cross_promo", "name": "promo_test", "rollout": ")") +
                 group +
                 R"(", "groups": [{"group": "A", "percent": 0.5}, {"group": "B", "percent": 0.5}]}],
                   "cross_promo": [{"name": "Zarn Bonus", "video": "Zarn_Bonus", "rank": 2, "link": "https://x.test/b"},
                                   {"name": "Zarn Red", "video": "Zarn_Red", "rank": 1, "link": "https://x.test/a"}]})");
    std::vector<std::string> opened;
    sdk::SystemOpener::SetHandler([&](const std::string& url) { opened.push_back(url); });
    Boot();
    ASSERT_TRUE(WaitForRemoteValues());
    ASSERT_GT(HandOver(), 0);
    ASSERT_NE(GameController::Instance()->Ab.Get(), nullptr);
    const bool inB = std::string(group) == "B";
    EXPECT_EQ(GameController::Instance()->Ab->GetGroup("cross_promo"), inB ? 1 : 0);
    KovelCrossPromo* promo = GameController::Instance()->CrossPromo.Get();
    ASSERT_NE(promo, nullptr);
    ASSERT_EQ(promo->Contents().size(), 2u);
    EXPECT_EQ(promo->Contents()[0].GameName, "Zarn Red");

    auto* view = engine->FindObjectOfType<KovelCrossPromoView>(true);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetNode().ActiveInHierarchy(), inB);
    if (inB) {
      EXPECT_EQ(view->GameNameText->GetText(), "Zarn Red");
      EXPECT_TRUE(view->VideoPlayer->IsPlaying());
      view->OnTap();
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].rfind("https://x.test/a?advertising_id=", 0), 0u) << opened[0];
    }
    sdk::SystemOpener::SetHandler(nullptr);
    // The splash goes away with the hand-over; the bar had started.
    EXPECT_FALSE(KovelLoader::Instance()->GetNode().Child(1)->ActiveSelf());
    EXPECT_GT(KovelLoader::Instance()->Progress->Value(), 0.0f);
  }
}

// A saved bonus level is skipped at a start (the game scene's ContinueBonusLevelAfterKill): the A/B
// tests are decided at the normal level played instead. Where the bonus level is played (the
// runner's --level -1 turns the skip off before the scene is read), the level is -1 and logged.
TEST_F(BootTest, TheAbTestsSeeTheLevelTheGameWillPlay) {
  for (bool skipBonus : {true, false}) {
    SCOPED_TRACE(skipBonus ? "saved bonus level skipped" : "bonus level played");
    TearDown();
    SetUp();
    Prefs::SetInt(GameController::LevelPrefKey, -1);
    RemoteValues(
        R"({"ab": [{"type": "cross_promo", "name": "promo_test", "conditions": {"level": {"condition": ">=", "level": 5}},
                    "groups": [{"group": "A", "percent": 0}, {"group": "B", "percent": 1}]}]})");
    std::vector<std::string> errors;
    int listener = Log::AddListener([&](LogLevel level, std::string_view m) {
      if (level == LogLevel::Error) errors.emplace_back(m);
    });
    KovelLoader& loader = Boot();
    if (!skipBonus)
      loader.BeforeActivation = [](Scene& scene) {
        for (size_t i = 0; i < scene.RootCount(); ++i)
          if (auto* game = scene.Root(i)->GetComponentInChildren<GameController>(true))
            game->ContinueBonusLevelAfterKill = false;
      };
    ASSERT_TRUE(WaitForRemoteValues());
    ASSERT_GT(HandOver(), 0);
    Log::RemoveListener(listener);
    EXPECT_EQ(GameController::Instance()->CurrentLevel(), skipBonus ? 5 : -1);
    EXPECT_EQ(GameController::Instance()->Ab->GetGroup("cross_promo"), skipBonus ? 1 : 0);
    EXPECT_EQ(Prefs::GetInt("cross_promo", -2), skipBonus ? 1 : -1)
        << "entered, or kept out by the condition";
    const bool logged = std::find(errors.begin(), errors.end(), "SET USER LEVEL") != errors.end();
    EXPECT_EQ(logged, !skipBonus);
  }
}

// The consent question's text and the withdrawal screen's link to the privacy policy: a finger on
// the link opens it (and answers nothing); a text with two links opens the one tapped, and an
// address the native bridge refuses is not opened.
TEST_F(BootTest, TappedLinksInTheConsentTextsOpenThroughTheUrlCheck) {
  sdk::TestAdNetwork::Script().consentDialogState = sdk::ConsentDialogState::Applies;
  std::vector<std::string> opened;
  sdk::SystemOpener::SetHandler([&](const std::string& url) { opened.push_back(url); });
  InputSystem input(*engine);
  auto tap = [&](Text& text, int link) {
    std::optional<Vec2> at = test::LinkPoint(text, link);
    ASSERT_TRUE(at) << "link " << link << " of: " << text.GetText();
    input.FingerDown(0, *at);
    engine->Tick(kFrame);
    input.FingerUp(0, *at);
    engine->Tick(kFrame);
  };
  auto bodyOf = [](Component* screen) {
    Node* body = screen ? screen->GetNode().Find("Panel/Body") : nullptr;
    return body ? body->GetComponent<Text>() : nullptr;
  };
  const std::vector<std::string> privacy{std::string(sdk::build::kPrivacyPolicyUrl)};

  Boot();
  ConsentView* question = Consent().ConsentScreen.Get();
  for (int i = 0; i < 120 && !(question && question->GetNode().ActiveInHierarchy()); ++i)
    engine->Tick(kFrame);
  ASSERT_TRUE(question && question->GetNode().ActiveInHierarchy()) << "the consent question is up";
  Text* consentText = bodyOf(question);
  ASSERT_NE(consentText, nullptr);
  tap(*consentText, 0);
  EXPECT_EQ(opened, privacy);
  EXPECT_TRUE(Consent().IsConsentWaiting) << "the link answers nothing";

  ASSERT_GT(HandOver(0), 0);
  ConsentView* withdraw = engine->FindObjectOfType<WithdrawScreen>(true);
  ASSERT_NE(withdraw, nullptr);
  withdraw->Show();
  Text* withdrawText = bodyOf(withdraw);
  ASSERT_NE(withdrawText, nullptr);
  opened.clear();
  tap(*withdrawText, 0);
  EXPECT_EQ(opened, privacy);

  withdrawText->SetText(
      R"x(<link="javascript:alert(1)">run</link> or <link="https://x.test/b">read</link>)x");
  opened.clear();
  tap(*withdrawText, 1);
  tap(*withdrawText, 0);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://x.test/b"}));
  sdk::SystemOpener::SetHandler(nullptr);
}

TEST_F(BootTest, ADebugTextReplacesTheRemoteCrossPromotionList) {
  RemoteValues(
      R"({"cross_promo": [{"name": "Remote", "video": "Zarn_Red", "rank": 1, "link": "https://x.test/r"}]})");
  Boot().CrossPromoDebugText = "CrossPromoVideos/cross_promo_debug.json";
  ASSERT_TRUE(WaitForRemoteValues());
  ASSERT_GT(HandOver(), 0);
  const auto& list = GameController::Instance()->CrossPromo->Contents();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].VideoName, "Zarn_Red");
  EXPECT_NE(list[0].GameName, "Remote");
}

TEST_F(BootTest, AnUnreadableRemoteSourceLeavesTheDefaultsAndIsLoggedOnce) {
  RemoteValues("this is not json");
  Boot();
  ASSERT_TRUE(WaitForRemoteValues());
  ASSERT_GT(HandOver(), 0);
  EXPECT_EQ(sdk::ServiceLog::Find("firebase", "remote_config_fetch_failed").size(), 1u);
  EXPECT_EQ(GameController::Instance()->Ab->GetGroup("cross_promo"), 0);
  EXPECT_TRUE(GameController::Instance()->CrossPromo->Contents().empty());
}

TEST_F(BootTest, RemindersAreScheduledWhenThePlayerLeavesAndClearedOnReturn) {
  Boot();
  ASSERT_GT(HandOver(), 0);
  auto* reminders = engine->FindObjectOfType<sdk::LocalNotificationsManager>();
  ASSERT_NE(reminders, nullptr);
  engine->SendApplicationFocus(false);
  ASSERT_EQ(reminders->Notifications().size(), 6u);
  for (const auto& n : reminders->Notifications()) EXPECT_EQ(n.state, sdk::NotificationState::Scheduled);
  // Returning cancels the reminders but leaves their entries in the list, so the state is checked
  // rather than the size.
  engine->SendApplicationFocus(true);
  for (const auto& n : reminders->Notifications()) EXPECT_EQ(n.state, sdk::NotificationState::Cancelled);
}

}  // namespace
}  // namespace zarn
