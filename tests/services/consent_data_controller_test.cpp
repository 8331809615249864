#include "services/consent_data_controller.h"

#include "support/studio_test_env.h"
#include "util/game_events.h"

namespace zarn {
namespace {

class QuestionView : public ConsentView {
  ZARN_COMPONENT(QuestionView)
 public:
  void Init(ConsentDataController&) override {}
  void Show() override { GetNode().SetActive(true); }
  void Hide() override { GetNode().SetActive(false); }
};

struct ConsentTest : test::StudioTest {
  ConsentDataController* consent = nullptr;
  std::vector<GameEventKind> handled;  // what reached the game's handler
  int answered = 0;

  ConsentTest() {
    GameEvents::Of(*engine).SetHandler([this](std::vector<GameEvent>& events) {
      for (const GameEvent& e : events) handled.push_back(e.kind);
      events.clear();
    });
    Node* node = NewNode("Consent");
    consent = node->AddComponent<ConsentDataController>();
    consent->ConsentScreen = engine->CreateNode("Question", node)->AddComponent<QuestionView>();
    consent->Init();
  }
};

// A press answers at once (stored, told to the ad service, no longer waiting), but what the answer
// sets off runs at the events point after the fixed steps, once; the game's handler still gets
// every other event, and later answers once the action is spent.
TEST_F(ConsentTest, TheWaitingActionRunsOnceAtTheEventsPointAfterTheAnswer) {
  consent->ShowConsentScreen([this] { ++answered; });
  EXPECT_TRUE(consent->IsConsentWaiting);
  consent->OnConsentOfDataGiven();
  GameEvents::Raise({GameEventKind::GemSwallowed, {}, 3});
  EXPECT_FALSE(consent->IsConsentWaiting);
  EXPECT_EQ(Prefs::GetInt(ConsentDataController::DataConsentGivenKey, 0),
            ConsentDataController::ConsentGiven);
  EXPECT_EQ(answered, 0) << "not inside the press";
  Frames(1);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(handled, std::vector{GameEventKind::GemSwallowed});
  consent->OnWithdrawOfConsent();
  Frames(1);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(handled, (std::vector{GameEventKind::GemSwallowed, GameEventKind::ConsentAnswered}));
}

TEST_F(ConsentTest, AControllerGoneBeforeItsAnswerAppliesRunsNothingAndGivesTheKindBack) {
  consent->ShowConsentScreen([this] { ++answered; });
  consent->OnConsentOfDataRefused();
  engine->DestroyImmediate(&consent->GetNode());
  Frames(1);
  EXPECT_EQ(answered, 0);
  EXPECT_EQ(handled, std::vector{GameEventKind::ConsentAnswered}) << "the answer is the game's again";
}

}  // namespace
}  // namespace zarn
