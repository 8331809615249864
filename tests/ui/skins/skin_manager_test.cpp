// The skin catalogue over a small catalogue of its own: unlocks and their persistence, the gifts of
// levels reached and videos watched, buying with gems, the won screen's offer, and the fallbacks of
// saved names that match no skin.
#include "ui/skins/skin_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/paths.h"
#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "game/flow/game_controller.h"
#include "game/wallet/player_manager.h"
#include "ui/skins/new_skin_notification.h"
#include "ui/skins/reward_skin_view.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

// Writes a nine-skin catalogue as JSON files into a temporary directory and runs the skin manager
// over it on a bare engine, without the game scene. A test stores its preferences first and then
// calls Start, because the manager takes the level reached and the unlocks from them as it comes
// up. Every test has to call Start, since TearDown dereferences the manager. Preferences, resource
// cache and asset root are process-wide, so SetUp resets or replaces them before a manager exists.
class SkinManagerTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time from writing to and deleting
  // each other's catalogue.
  fs::path root = fs::temp_directory_path() / ("zarn_skins_" + std::to_string(::getpid()));
  Engine engine;
  Ref<NewSkinNotification> badge;

  void SetUp() override {
    Log::SetStderrEnabled(false);
    Prefs::ResetForTests();
    fs::create_directories(root / "Resources/SkinData");
    // The fallback test relies on these first two names: unmatched saved names must resolve to
    // "ball_default" and "default". Neither has a quest, so both count as unlocked.
    Skin("ball_default", 2, 0, "");
    Skin("default", 1, 1, "");
    Skin("reach_4", 2, 2, R"("questData": {"type": 1, "value": 4})");
    Skin("reach_8", 2, 3, R"("questData": {"type": 1, "value": 8})");
    Skin("reach_15", 2, 4, R"("questData": {"type": 1, "value": 15})");
    Skin("video_a", 2, 5, R"("questData": {"type": 2})");
    Skin("video_b", 1, 6, R"("questData": {"type": 2})");
    Skin("gems_300", 2, 7, R"("questData": {"type": 3, "value": 300})");
    Skin("two_videos", 0, 8, R"("questData": {"type": 0, "value": 2})");
    // The root changes after the files are written, and the cache is then emptied so that skins
    // loaded by an earlier test cannot stand in for these.
    Paths::SetAssetsRoot(root.string());
    Resources::ClearCache();
    Node* badgeNode = engine.CreateNode("Badge");
    badge = badgeNode->AddComponent<NewSkinNotification>();
  }
  void TearDown() override {
    // The manager goes first, while its files and preferences still exist.
    engine.DestroyImmediate(&manager->GetNode());
    Resources::ClearCache();
    Prefs::ResetForTests();
    fs::remove_all(root);
    Log::SetStderrEnabled(true);
  }
  // Writes one catalogue file; extra is a raw JSON member, put after a comma, or left out together
  // with the comma when empty. With type 2 and order 5, "video_a" becomes {"skinName": "video_a",
  // "Type": 2, "order": 5, "questData": {"type": 2}}. The stream is a temporary, so the file is
  // flushed and closed when the statement ends.
  void Skin(const std::string& name, int type, int order, const std::string& extra) {
    std::ofstream(root / "Resources/SkinData" / (name + ".json"))
        << R"({"skinName": ")" << name << R"(", "Type": )" << type << R"(, "order": )" << order
        << (extra.empty() ? "" : ", " + extra) << "}";
  }
  /// A catalogue coming up as the game scene does, with the stored level as the level reached.
  SkinManager& Start(bool allUnlocked = false) {
    // A second call removes the former manager at once, so two never live side by side; the
    // preferences stay, which makes it a next run.
    if (manager) engine.DestroyImmediate(&manager->GetNode());
    Node* node = engine.CreateNode("Skins");
    // The node stays inactive until the badge and the flag are set, so the manager starts up with
    // both in place.
    node->SetActive(false);
    manager = node->AddComponent<SkinManager>();
    manager->skinNotification = badge;
    manager->allSkinsUnlocked = allUnlocked;
    node->SetActive(true);
    return *manager;
  }
  // The name must be in the catalogue, as the lookup result is dereferenced unchecked.
  bool Unlocked(const std::string& name) { return manager->IsSkinUnlocked(*manager->GetSkinByName(name)); }

  // Null until the first Start and replaced by each later one, which leaves references from
  // earlier calls dangling.
  Ref<SkinManager> manager;
};

TEST_F(SkinManagerTest, LevelsReachedUnlockAtStartOnceAndTheUnlocksPersist) {
  // Reaching is inclusive: 8 unlocks the skins of 4 and 8 but not of 15, hence the count of 2.
  Prefs::SetInt(GameController::LevelPrefKey, 8);
  SkinManager& skins = Start();
  EXPECT_TRUE(Unlocked("reach_4"));
  EXPECT_TRUE(Unlocked("reach_8"));
  EXPECT_FALSE(Unlocked("reach_15"));
  EXPECT_TRUE(Unlocked("default")) << "a skin without a quest is unlocked from the start";
  EXPECT_EQ(badge->NewSkinCount(), 2);
  EXPECT_TRUE(badge->GetNode().ActiveSelf());

  skins.UnlockSkin(*skins.GetSkinByName("video_a"));
  EXPECT_EQ(Prefs::GetInt("SKIN_UNLOCKED_video_a", 0), 1);
  // The badge sits on its own node and outlives the manager, so it is zeroed here for the count
  // after the restart to show only what that start adds.
  badge->SetNewSkinCount(0);
  EXPECT_FALSE(badge->GetNode().ActiveSelf());

  Start();  // the next run of the scene
  EXPECT_TRUE(Unlocked("video_a"));
  EXPECT_TRUE(Unlocked("reach_8"));
  EXPECT_EQ(badge->NewSkinCount(), 0) << "skins unlocked before do not count as new again";
}

TEST_F(SkinManagerTest, GemsBuyAGemSkinOnlyWhenTheBalanceSuffices) {
  struct Case {
    int balance;
    bool bought;
    int left;
  } cases[] = {{500, true, 200}, {300, true, 0}, {299, false, 299}, {0, false, 0}};
  for (const Case& c : cases) {
    // Clears the unlock and the selection of the previous round, which would otherwise make the
    // skin already owned.
    Prefs::DeleteAll();
    PlayerManager::SetSavedGemAmount(c.balance);
    SkinManager& skins = Start();
    auto skin = skins.GetSkinByName("gems_300");
    EXPECT_EQ(skins.TryBuySkin(skin), c.bought) << c.balance;
    EXPECT_EQ(PlayerManager::SavedGemAmount(), c.left) << c.balance;
    EXPECT_EQ(Unlocked("gems_300"), c.bought) << c.balance;
    // Buying also selects the skin. Without a purchase the saved name reads "default", which is
    // the raw name and not the catalogue's "ball_default".
    EXPECT_EQ(SkinManager::CurrentlySavedBallSkin(), c.bought ? "gems_300" : "default") << c.balance;
    if (c.bought) {
      EXPECT_FALSE(skins.TryBuySkin(skin)) << "an unlocked skin is not sold twice";
    }
  }
  EXPECT_FALSE(manager->TryBuySkin(manager->GetSkinByName("video_a"))) << "not a gem skin";
}

TEST_F(SkinManagerTest, EnoughRewardedVideosUnlockAMultipleVideoSkin) {
  SkinManager& skins = Start();
  skins.OnRewardedVideoWatched();
  EXPECT_EQ(SkinManager::AmountRewardedVideoWatch(), 1);
  EXPECT_FALSE(Unlocked("two_videos"));
  skins.OnRewardedVideoWatched();
  EXPECT_TRUE(Unlocked("two_videos"));
  EXPECT_EQ(badge->NewSkinCount(), 1);
}

TEST_F(SkinManagerTest, SavedNamesThatMatchNoSkinFallBack) {
  Prefs::SetString(SkinManager::CurrentPlayerSkinKey, "no_such_character");
  Prefs::SetString(SkinManager::CurrentBallSkinKey, "no_such_ball");
  Start();
  ASSERT_NE(SkinManager::GetSavedPlayerSkin(), nullptr);
  EXPECT_EQ(SkinManager::GetSavedPlayerSkin()->skinName, "default");
  EXPECT_EQ(SkinManager::GetSavedBallSkin()->skinName, "ball_default");
  // A caller must expect null when even the fallback skin is absent.
  EXPECT_EQ(SkinManager::GetSavedHoleSkin(), nullptr) << "no default hole skin in this catalogue";
}

class SkinOfferTest : public SkinManagerTest {
 protected:
  // Creates the card on first use and then returns the same one, so the checks read the card that
  // the offer filled.
  RewardSkinView& Card() {
    if (!card) card = engine.CreateNode("Card")->AddComponent<RewardSkinView>();
    return *card;
  }
  Ref<RewardSkinView> card;
};

TEST_F(SkinOfferTest, AReachedLevelsSkinIsOfferedAndUnlockedAtOnce) {
  // Start unlocks up to level 3 only, so reach_4 is still locked until the win and the badge count
  // of 1 comes from the offer.
  Prefs::SetInt(GameController::LevelPrefKey, 3);  // the level shown as 4 was just won
  Start();
  bool offered = false;
  SkinManager::OnLevelWon(Card(), offered);
  ASSERT_TRUE(offered);
  EXPECT_TRUE(Card().GetNode().ActiveSelf());
  EXPECT_EQ(Card().GetSkinData()->skinName, "reach_4");
  EXPECT_TRUE(Unlocked("reach_4"));
  EXPECT_EQ(badge->NewSkinCount(), 1);
}

TEST_F(SkinOfferTest, VideoOffersStayLockedAndRarelyRepeat) {
  Prefs::SetInt(GameController::LevelPrefKey, 6);
  Start();
  // A fixed seed makes the 40 draws, and so the number of repeats, the same on each run.
  Random::InitState(7);
  std::string last;
  int repeats = 0;
  for (int win = 0; win < 40; ++win) {
    bool offered = false;
    SkinManager::OnLevelWon(Card(), offered);
    ASSERT_TRUE(offered);
    const std::string name = Card().GetSkinData()->skinName;
    EXPECT_TRUE(name == "video_a" || name == "video_b") << name;
    EXPECT_FALSE(Unlocked(name)) << "a video skin waits for its video";
    repeats += name == last;
    last = name;
  }
  // A repeat needs four equal draws in a row (1 in 8 with two skins, about 5 of 39); without the
  // redraws it would be every other offer (about 20).
  EXPECT_LT(repeats, 12);
}

TEST_F(SkinOfferTest, NothingIsOfferedWhenEverySkinCountsAsUnlocked) {
  Prefs::SetInt(GameController::LevelPrefKey, 6);
  Start(/*allUnlocked=*/true);
  // Starts as true so that the false below must have been written by OnLevelWon. The same level
  // does bring an offer in the test above, so the flag alone makes the difference.
  bool offered = true;
  SkinManager::OnLevelWon(Card(), offered);
  EXPECT_FALSE(offered);
  EXPECT_FALSE(Card().GetNode().ActiveSelf());
}

}  // namespace
}  // namespace zarn
