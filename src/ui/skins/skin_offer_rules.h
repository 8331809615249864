// Which locked skins the won screen may offer after a level, and how a locked skin's cell reads.
// Plain functions over the catalogue, so the rules are tested without a scene.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "play/ball/skin_data.h"

namespace zarn {

using SkinList = std::vector<std::shared_ptr<SkinData>>;

/// The skins eligible for the offer after winning `level` (the index, shown to the player as
/// level + 1), in catalogue order; first matching rule wins. Bonus levels (negative) get none.
SkinList EligibleSkinOffers(int level, const SkinList& catalogue,
                            const std::function<bool(const SkinData&)>& isUnlocked);

/// The text of a locked cell for the skin's quest; "LOCKED" for a skin without a known quest.
std::string LockedQuestText(const SkinData& skin, int rewardedVideosWatched);

/// What a tap on a locked cell the player cannot act on says (reach-level and video-count skins).
std::string LockedQuestHint(const SkinData& skin, int rewardedVideosWatched);

/// The name a player reads: "ball_beach" is "BEACH", the plain character "default" is "CLASSIC".
std::string SkinDisplayName(const SkinData& skin);

}  // namespace zarn
