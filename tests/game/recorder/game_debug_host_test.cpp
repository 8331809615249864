// The console's A/B and fever commands reach the game: the A/B engine held by the game controller
// and the fever controller of the hole.
#include "ab/kovel_ab.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "game/runtime/level.h"
#include "play/fever/fever.h"
#include "play/hole/black_hole.h"
#include "support/game_scene.h"
#include "util/debug/debug_host.h"

namespace zarn {
namespace {

struct GameDebugHostTest : test::GameScene {};

TEST_F(GameDebugHostTest, AbCommandsChangeTheControllersAbEngine) {
  Boot(0);
  ASSERT_NE(IDebugHost::Current, nullptr);
  Node* n = engine->CreateNode("Ab");
  KovelAB* ab = n->AddComponent<KovelAB>();
  // One value of each type, all different from what the commands set later, so a read of the old
  // value can't pass.
  ab->RegisterTest("speed_test",
                   {{"speed", AbValue(1.0f)}, {"label", AbValue(std::string("a"))}, {"on", AbValue(false)}});
  ab->Init();
  // The host finds the engine through this field, so it has to be set before the first command.
  Game().Ab = ab;

  IDebugHost& host = *IDebugHost::Current;
  host.SetAbValue("speed", DebugAbValue(2.5f));
  host.SetAbValue("label", DebugAbValue(std::string("b")));
  host.SetAbValue("on", DebugAbValue(true));
  EXPECT_FLOAT_EQ(ab->GetFloat("speed"), 2.5f);
  EXPECT_EQ(ab->GetString("label"), "b");
  EXPECT_TRUE(ab->GetBool("on"));
  host.SetAbWithPartialKey("speed", 3);
  // "speed" is just part of the test's name, yet the index is stored under the full name. The
  // default of -2 tells a missing entry from a stored one.
  EXPECT_EQ(Prefs::GetInt("speed_test", -2), 3);  // stored for the next start

  LogCapture log;
  host.ListAb();
  EXPECT_TRUE(log.Contains("speed_test")) << log.Text();

  // Takes effect at once: the host looks the engine up at the time of the command.
  Game().Ab = nullptr;
  host.ListAb();
  EXPECT_TRUE(log.Contains("No A/B engine in this scene"));
}

TEST_F(GameDebugHostTest, TheFeverCommandTunesOnlyWhatItIsGiven) {
  Boot(0);
  Fever& fever = *TheLevel().BlackHoleRef->FeverRef;
  // Saved before the first command, which leaves both fields empty and so must not change them.
  const float seconds = fever.FeverSeconds, warning = fever.FeverStopWarningSeconds;
  IDebugHost::Current->SetFeverTuning({12.0f, 0.5f, std::nullopt, std::nullopt});
  EXPECT_FLOAT_EQ(fever.EnterCount(), 12);
  EXPECT_FLOAT_EQ(fever.FeverDecrementAmount, 0.5f);
  EXPECT_FLOAT_EQ(fever.FeverSeconds, seconds);
  EXPECT_FLOAT_EQ(fever.FeverStopWarningSeconds, warning);
  IDebugHost::Current->SetFeverTuning({std::nullopt, std::nullopt, 3.0f, 1.0f});
  // Still the 12 of the first command, since the second one leaves that field empty.
  EXPECT_FLOAT_EQ(fever.EnterCount(), 12);
  EXPECT_FLOAT_EQ(fever.FeverSeconds, 3);
  EXPECT_FLOAT_EQ(fever.FeverStopWarningSeconds, 1);
}

}  // namespace
}  // namespace zarn
