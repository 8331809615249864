// The won screen's offer rules over a small catalogue, and the locked cells' texts.
#include "ui/skins/skin_offer_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zarn {
namespace {

std::shared_ptr<SkinData> MakeSkin(std::string name, std::optional<QuestData> quest) {
  auto s = std::make_shared<BallSkinData>();
  s->skinName = std::move(name);
  s->questData = std::move(quest);
  return s;
}

// Catalogue order: two video skins, reach-level skins at 4 and 15, a gem skin, a free skin.
const SkinList& Catalogue() {
  static const SkinList list = {
      MakeSkin("video_a", QuestData{QuestType::RewardedVideo, "", 0}),
      MakeSkin("reach_4", QuestData{QuestType::ReachLevel, "", 4}),
      MakeSkin("video_b", QuestData{QuestType::RewardedVideo, "", 0}),
      MakeSkin("reach_15", QuestData{QuestType::ReachLevel, "", 15}),
      MakeSkin("gems", QuestData{QuestType::SpendGem, "", 300}),
      MakeSkin("free", std::nullopt),
  };
  return list;
}

std::string Names(const SkinList& list) {
  std::string out;
  for (auto& s : list) out += (out.empty() ? "" : ",") + s->skinName;
  return out;
}

TEST(SkinOfferRules, FirstMatchingRuleByTheLevelJustWon) {
  struct Case {
    int level;  // index; the player saw level + 1
    std::set<std::string> unlocked;
    const char* offers;
  } cases[] = {
      {3, {}, "reach_4"},          // shown 4: the reach-level gift
      {3, {"reach_4"}, ""},        // already unlocked: nothing
      {6, {}, "video_a,video_b"},  // shown 7: video skins
      {6, {"video_a"}, "video_b"},
      {9, {}, "video_a,video_b"},                        // shown 10: a multiple of 5
      {10, {}, ""},                                      // shown 11
      {4, {}, ""},                                       // shown 5: below 6
      {14, {}, "reach_4,reach_15"},                      // shown 15: reach-level skins reached
      {14, {"reach_4", "reach_15"}, "video_a,video_b"},  // all reached: videos instead
      {29, {"reach_4", "reach_15"}, "video_a,video_b"},
      {19, {}, "video_a,video_b"},  // shown 20: not a multiple of 15
      {-1, {}, ""},                 // bonus levels never
      {-5, {}, ""},
  };
  for (const Case& c : cases) {
    auto unlocked = [&](const SkinData& s) { return !s.questData || c.unlocked.count(s.skinName) > 0; };
    EXPECT_EQ(Names(EligibleSkinOffers(c.level, Catalogue(), unlocked)), c.offers) << "level " << c.level;
  }
}

TEST(SkinOfferRules, LockedCellTextByQuest) {
  EXPECT_EQ(LockedQuestText(*Catalogue()[1], 0), "Reach Level\n5") << "value 4: the HUD's level 5";
  EXPECT_EQ(LockedQuestText(*Catalogue()[0], 0), "<sprite=0 tint=985318> WATCH");
  EXPECT_EQ(LockedQuestText(*Catalogue()[4], 0), "<size=125%><sprite name=\"gem\" tint=FFFFFF>300");
  auto multi = MakeSkin("multi", QuestData{QuestType::MultipleVideoWatch, "", 5});
  EXPECT_EQ(LockedQuestText(*multi, 2), "<sprite=0 tint=985318> Watch 2/5");
  EXPECT_EQ(LockedQuestText(*Catalogue()[5], 0), "LOCKED");
}

}  // namespace
}  // namespace zarn
