/*
 * Picks the locked skins that may be offered after a level and words how a locked skin reads. The
 * level number decides between skins earned by a video and skins whose level has been reached, and
 * one filter over the catalogue serves both. Results depend only on the arguments, so nothing is
 * kept between calls.
 */
#include "ui/skins/skin_offer_rules.h"

#include <algorithm>
#include <cctype>

namespace zarn {
namespace {

bool HasQuest(const SkinData& s, QuestType type) { return s.questData && s.questData->type == type; }

// Skips null entries and keeps catalogue order.
SkinList Locked(const SkinList& catalogue, const std::function<bool(const SkinData&)>& isUnlocked,
                const std::function<bool(const SkinData&)>& wanted) {
  SkinList out;
  for (const auto& s : catalogue)
    if (s && !isUnlocked(*s) && wanted(*s)) out.push_back(s);
  return out;
}

}  // namespace

SkinList EligibleSkinOffers(int level, const SkinList& catalogue,
                            const std::function<bool(const SkinData&)>& isUnlocked) {
  auto videos = [](const SkinData& s) { return HasQuest(s, QuestType::RewardedVideo); };
  auto reached = [level](const SkinData& s) {
    // The quest counts levels passed: winning index 3 means 4 are passed, so a value of 4
    // qualifies and 5 does not.
    return HasQuest(s, QuestType::ReachLevel) && level + 1 >= s.questData->value;
  };
  // Indices 6 and 3 are shown as 7 and 4, which the multiple-of-five rule below would turn away,
  // so they are tested first.
  if (level == 6) return Locked(catalogue, isUnlocked, videos);
  if (level == 3) return Locked(catalogue, isUnlocked, reached);
  const int shown = level + 1;
  // The lower bound shuts out 5, and also 0 and -5 from bonus levels, which divide by five as
  // well.
  if (shown < 6 || shown % 5 != 0) return {};
  // Shown levels 10, 20 and 25 offer videos; 15 and 30 offer reached skins, or videos when none is
  // left.
  if (shown % 15 != 0) return Locked(catalogue, isUnlocked, videos);
  SkinList gifts = Locked(catalogue, isUnlocked, reached);
  return gifts.empty() ? Locked(catalogue, isUnlocked, videos) : gifts;
}

std::string LockedQuestText(const SkinData& skin, int rewardedVideosWatched) {
  if (!skin.questData) return "LOCKED";
  const int value = skin.questData->value;
  switch (skin.questData->type) {
    case QuestType::ReachLevel:
      // The level the player plays once `value` levels are passed: the number the HUD shows then.
      return "Reach Level\n" + std::to_string(value + 1);
    case QuestType::RewardedVideo:
      return "<sprite=0 tint=985318> WATCH";
    case QuestType::SpendGem:
      return "<size=125%><sprite name=\"gem\" tint=FFFFFF>" + std::to_string(value);
    case QuestType::MultipleVideoWatch:
      return "<sprite=0 tint=985318> Watch " + std::to_string(rewardedVideosWatched) + "/" +
             std::to_string(value);
  }
  return "LOCKED";
}

std::string LockedQuestHint(const SkinData& skin, int rewardedVideosWatched) {
  if (!skin.questData) return "Locked";
  const int value = skin.questData->value;
  if (skin.questData->type == QuestType::ReachLevel)
    return "Unlocks when you reach level " + std::to_string(value + 1);
  // The count is capped here, so 7 videos watched for a quest of 5 read "5 of 5".
  if (skin.questData->type == QuestType::MultipleVideoWatch)
    return "Videos watched: " + std::to_string(std::min(rewardedVideosWatched, value)) + " of " +
           std::to_string(value);
  return "Locked";
}

// The prefix goes first, so "ball_default" also becomes "CLASSIC". The comparison is made before
// the letters are raised.
std::string SkinDisplayName(const SkinData& skin) {
  std::string name = skin.skinName;
  for (const char* kind : {"ball_", "player_", "hole_"})
    if (name.rfind(kind, 0) == 0) name.erase(0, std::char_traits<char>::length(kind));
  if (name == "default" || name.empty()) return "CLASSIC";
  for (char& c : name) c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace zarn
