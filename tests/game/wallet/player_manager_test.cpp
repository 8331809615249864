/*
 * Checks how PlayerManager banks collected gems into the saved balance and spends from it; that
 * balance is static, so the fixture resets Prefs around each test.
 */
#include "game/wallet/player_manager.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"

namespace zarn {
namespace {

struct PlayerManagerTest : ::testing::Test {
  Engine engine;
  // The initialiser uses engine, so engine has to be declared first.
  PlayerManager* wallet = engine.CreateNode("wallet")->AddComponent<PlayerManager>();
  void SetUp() override { Prefs::ResetForTests(); }
  void TearDown() override { Prefs::ResetForTests(); }
};

TEST_F(PlayerManagerTest, BankingAddsTheLevelsGemsOnceOrThreeTimes) {
  for (int multiplier : {1, 3}) {
    // Each round restarts from 10 saved gems, so collecting 30 gives 40 at multiplier 1 and 100 at
    // multiplier 3.
    PlayerManager::SetSavedGemAmount(10);
    wallet->ResetCollectedGems();
    for (int i = 0; i < 30; ++i) wallet->CollectGem(1);
    wallet->SaveCollectedGems(multiplier);
    EXPECT_EQ(PlayerManager::SavedGemAmount(), 10 + 30 * multiplier);
    EXPECT_EQ(wallet->CollectedGem(), 0) << "banking starts the count again";
    EXPECT_EQ(wallet->GainedMultiplier(), multiplier);
  }
}

TEST_F(PlayerManagerTest, SpendingNeedsTheWholeAmount) {
  struct Case {
    int balance, price;
    bool ok;
    int left;
  };
  for (Case c : {Case{60, 100, false, 60}, Case{100, 100, true, 0}, Case{150, 100, true, 50}}) {
    PlayerManager::SetSavedGemAmount(c.balance);
    LogCapture log;
    bool succeeded = false, failed = false;
    wallet->SpendGem(
        c.price, [&] { succeeded = true; }, [&] { failed = true; });
    // The flags are read as soon as SpendGem returns, so exactly one callback must have run by
    // then.
    EXPECT_EQ(succeeded, c.ok);
    EXPECT_EQ(failed, !c.ok);
    EXPECT_EQ(PlayerManager::SavedGemAmount(), c.left);
    // The 40 in the message is price 100 minus balance 60, so another failing row would need its
    // own text.
    if (!c.ok) {
      EXPECT_TRUE(
          log.Contains("[PlayerManager] You don't have enough gem for this process. You need 40 more gems."));
    }
  }
}

}  // namespace
}  // namespace zarn
