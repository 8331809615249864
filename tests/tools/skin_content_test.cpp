// The skins tools/skins makes, read back through the engine's loader: enough of each kind, every
// textured skin's texture and every skin's panel picture loads, and the levels' gifts come often at
// first and then less often.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/assets/paths.h"
#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"
#include "play/ball/skin_data.h"

namespace zarn {
namespace {

// Loads the real skins while a log listener gathers error messages, so a texture that fails to
// load shows up even where the skin object itself looks complete.
class SkinContent : public ::testing::Test {
 protected:
  void SetUp() override {
    Paths::SetAssetsRoot(ZARN_PROJECT_ASSETS);
    Resources::ClearCache();
    // The listener goes in before a test loads anything. Each message is copied into a string,
    // because a string_view does not own its text.
    _errors = Log::AddListener([this](LogLevel level, std::string_view m) {
      if (level >= LogLevel::Error) errors.emplace_back(m);
    });
  }
  void TearDown() override {
    // The listener captures this fixture, so it must be gone before the fixture is destroyed.
    Log::RemoveListener(_errors);
    Resources::ClearCache();
    Paths::SetAssetsRoot("");
  }
  Engine engine;
  std::vector<std::string> errors;

 private:
  // The listener's handle, needed to remove it again; the messages themselves are in errors.
  int _errors = 0;
};

TEST_F(SkinContent, EveryKindHasItsSkinsAndEveryTextureLoads) {
  auto skins = Resources::LoadAll<SkinData>("SkinData");
  std::map<SkinType, int> kinds;
  for (const auto& s : skins) {
    ++kinds[s->Type];
    // Only a skin with questData must have a texture; one without it may go untextured. The cast
    // gives null for the other kinds, which skips them.
    if (auto ball = std::dynamic_pointer_cast<BallSkinData>(s); ball && s->questData) {
      EXPECT_NE(ball->texture, nullptr) << s->skinName;
    }
    if (auto hole = std::dynamic_pointer_cast<HoleSkinData>(s); hole && s->questData) {
      EXPECT_NE(hole->texture, nullptr) << s->skinName;
    }
  }
  EXPECT_GE(kinds[SkinType::Ball], 12);
  EXPECT_GE(kinds[SkinType::Player], 8);
  EXPECT_GE(kinds[SkinType::Hole], 8);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
  // Exactly this combination must exist: a Player skin named "default" with no quest attached, so
  // nothing has to be earned first.
  EXPECT_TRUE(std::any_of(skins.begin(), skins.end(), [](auto& s) {
    return s->Type == SkinType::Player && s->skinName == "default" && !s->questData;
  })) << "a fresh install's character skin";
}

TEST_F(SkinContent, EverySkinHasItsPanelPictureWithATransparentSurround) {
  auto skins = Resources::LoadAll<SkinData>("SkinData");
  ASSERT_FALSE(skins.empty());
  for (const auto& s : skins) {
    SCOPED_TRACE(s->skinName);
    ASSERT_NE(s->SkinPanelImage, nullptr);
    const Texture& t = *s->SkinPanelImage;
    ASSERT_GT(t.Width(), 0);
    EXPECT_EQ(t.Width(), t.Height()) << "a square cell picture";
    // Drawn over black and white into alpha: the corner is empty, the centre holds the skin.
    const auto& px = t.Pixels();
    // Four bytes a pixel. This is an ASSERT because the indexing below would run past the end of a
    // shorter buffer.
    ASSERT_EQ(px.size(), static_cast<size_t>(t.Width() * t.Height() * 4));
    EXPECT_EQ(px[3], 0) << "corner";
    // Row times width plus column, times four bytes: a 64 by 64 picture gives (32 * 64 + 32) * 4 =
    // 8320, and its alpha is three bytes further on.
    const size_t centre = (static_cast<size_t>(t.Height() / 2) * t.Width() + t.Width() / 2) * 4;
    EXPECT_GT(px[centre + 3], 200) << "centre";
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST_F(SkinContent, LevelGiftsComeEveryTwoOrThreeLevelsAtFirst) {
  std::vector<int> levels;
  for (const auto& s : Resources::LoadAll<SkinData>("SkinData"))
    if (s->questData && s->questData->type == QuestType::ReachLevel) levels.push_back(s->questData->value);
  // LoadAll's order need not follow the levels, and the gaps below only mean something in
  // ascending order.
  std::sort(levels.begin(), levels.end());
  // Guards the fixed indexes that follow: the first four gifts and the last two.
  ASSERT_GE(levels.size(), 6u);
  EXPECT_LE(levels[0], 3);
  // Checks the first three gaps. Gifts at levels 2, 4, 7 and 10 would pass with gaps of 2, 3 and
  // 3.
  for (size_t i = 1; i < 4; ++i) EXPECT_LE(levels[i] - levels[i - 1], 3) << "gift " << i;
  EXPECT_GT(levels.back() - levels[levels.size() - 2], 3) << "later gifts come less often";
}

}  // namespace
}  // namespace zarn
