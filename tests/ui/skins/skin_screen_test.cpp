// The skin screen and the won screen's skin offer in the real game scene, driven by taps through
// the event system: tabs, the cells' states, buying with gems, skin videos that pay only once they
// have played, the redraw after a selection, and the skin the ball wears afterwards in play.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/image.h"
#include "play/ball/ball_gameplay_type.h"
#include "play/ball/protect_ball.h"
#include "ui/screens/start_screen.h"
#include "ui/skins/new_skin_notification.h"
#include "ui/skins/reward_skin_view.h"
#include "ui/skins/skin_data_view.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/skin_screen_view.h"
#include "ui/skins/skin_unlock_screen_view.h"
#include "ui/ui_scene.h"

namespace zarn {
namespace {

// Gives the tests short ways to the skin screen. Cells are looked up by skin name on every call
// and not kept, because changing tabs or selecting a skin redraws the list. The assertions inside
// Open and TapCell leave just the helper when they fail; the test itself runs on.
class SkinScreenScene : public test::UiScene {
 protected:
  SkinManager& Skins() { return *SkinManager::instance(); }
  SkinScreenView& Screen() { return *Skins().skinsScreen; }
  NewSkinNotification& Badge() { return *Skins().skinNotification; }

  void Open() {
    Click(ButtonAt("SafeArea/StartScreen/SkinsButton"));
    ASSERT_TRUE(Shown(Skins().skinsScreen)) << "the skins button opens the screen";
  }
  void Tab(const char* name) { Click(ButtonAt(std::string("SafeArea/SkinScreen/Tabs/") + name)); }
  /// The shown cell of that skin, or nullptr.
  SkinDataView* Cell(const std::string& skin) {
    // Empty entries, cells without a skin and cells on inactive nodes are passed over, so a skin
    // of another tab gives nullptr even though it exists.
    for (Ref<SkinDataView>& c : Skins().activeSkinViewList)
      if (c && c->data && c->data->skinName == skin && c->GetNode().ActiveInHierarchy()) return c.Get();
    return nullptr;
  }
  void TapCell(const std::string& skin) {
    SkinDataView* cell = Cell(skin);
    ASSERT_NE(cell, nullptr) << skin << " is not shown";
    Click(cell->button);
  }
  // Returns a list and not a single name, so a comparison also catches two cells both marked as in
  // use, or none at all.
  std::vector<std::string> Using() {
    std::vector<std::string> out;
    for (Ref<SkinDataView>& c : Skins().activeSkinViewList)
      if (c && c->isUsing) out.push_back(c->data->skinName);
    return out;
  }
  // Reads the material on the ball's renderer, which is what gets drawn, and not the saved choice.
  // The result is null when the current gameplay is not a ball, for instance with a character skin
  // on.
  Texture* BallTexture() {
    auto* ball = dynamic_cast<BallGameplayType*>(TheLevel().ProtectBallRef->Gameplay());
    if (!ball || !ball->MeshRenderer) return nullptr;
    return ball->MeshRenderer->GetSharedMaterial()->MainTexture().get();
  }
};

TEST_F(SkinScreenScene, TabsShowTheirKindAndCellsShowEveryState) {
  Boot(3);  // levels passed: the skins of levels up to 3 are gifts of this start
  // Expected numbers are counted from the loaded skin list, so adding skins to the catalogue
  // doesn't break the test.
  auto count = [&](auto pred) {
    return static_cast<size_t>(std::count_if(Skins().skinList.begin(), Skins().skinList.end(),
                                             [&](const auto& s) { return pred(*s); }));
  };
  const size_t gifts = count([](const SkinData& s) {
    return s.questData && s.questData->type == QuestType::ReachLevel && s.questData->value <= 3;
  });
  // Without at least one gift the badge checks below would have nothing to show.
  ASSERT_GE(gifts, 1u);
  EXPECT_EQ(Badge().NewSkinCount(), static_cast<int>(gifts));
  EXPECT_TRUE(Shown(&Badge().GetNode()));
  Open();
  EXPECT_TRUE(TheLevel().BlackHoleRef->TouchPrevented()) << "no steering behind the screen";
  EXPECT_FLOAT_EQ(SkinScreenView::aspectRatio(), 1) << "a 9:16 screen keeps the layout";
  EXPECT_FLOAT_EQ(Screen().grid->Padding.Top, 8);
  EXPECT_EQ(Screen().ActiveTab(), SkinType::Ball) << "the ball variant opens on the ball tab";

  struct Row {
    const char* tab;
    SkinType kind;
  };
  // The screen opens on the ball tab, so starting elsewhere makes each step a real change. Ball
  // comes last because the cells checked afterwards are all ball skins, and Cell finds just those
  // on the open tab.
  for (Row r :
       {Row{"Character", SkinType::Player}, Row{"Hole", SkinType::Hole}, Row{"Ball", SkinType::Ball}}) {
    Tab(r.tab);
    EXPECT_EQ(Screen().ActiveTab(), r.kind);
    EXPECT_EQ(Skins().activeSkinViewList.size(), count([&](const SkinData& s) { return s.Type == r.kind; }))
        << r.tab << ": every skin of the kind has its cell";
    for (Ref<SkinDataView>& c : Skins().activeSkinViewList) {
      EXPECT_EQ(c->data->Type, r.kind) << r.tab << ": " << c->data->skinName;
      EXPECT_TRUE(c->GetNode().ActiveInHierarchy());
      EXPECT_NE(c->previewImage->GetSprite(), nullptr) << c->data->skinName << " has its picture";
    }
  }

  struct State {
    const char* skin;
    const char* text;
    bool locked, isNew, green;
  };
  // ball_default is on and therefore green; ball_beach was unlocked by this boot, so it can be
  // selected and is marked new; the other four are locked, one for each kind of quest.
  const State states[] = {
      {"ball_default", "USING", false, false, true},
      {"ball_beach", "SELECT", false, true, false},
      // Value 9: nine levels passed, the tenth played, which the HUD calls 10.
      {"ball_stripes", "Reach Level\n10", true, false, false},
      {"ball_dots", "<sprite=0 tint=985318> WATCH", true, false, false},
      {"ball_candy", "<size=125%><sprite name=\"gem\" tint=FFFFFF>250", true, false, false},
      {"ball_melon", "<sprite=0 tint=985318> Watch 0/3", true, false, false},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.skin);
    SkinDataView* cell = Cell(s.skin);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(TextOf(cell->infoText), s.text);
    EXPECT_EQ(Shown(cell->lockImage), s.locked);
    EXPECT_EQ(Shown(cell->newBadge.Get()), s.isNew);
    // Compares both ways: the cell in use must be green, and a cell not in use must not be.
    EXPECT_EQ(cell->backgroundImage->GetColor() == cell->greenPanel, s.green);
  }
  EXPECT_EQ(Cell("ball_stripes")->backgroundImage->GetColor(), Cell("ball_stripes")->lockedPanel)
      << "a level's skin sits on the calm panel";
  EXPECT_EQ(Cell("ball_candy")->backgroundImage->GetColor(), Cell("ball_candy")->yellowPanel)
      << "a gem skin, which a tap buys, keeps the yellow one";

  // Locked skins the player cannot act on here say how they are won, and stay locked.
  TapCell("ball_stripes");
  EXPECT_FALSE(Skins().IsSkinUnlocked(*Cell("ball_stripes")->data));
  ASSERT_TRUE(Ui().InfoText);
  EXPECT_TRUE(Shown(Ui().InfoText));
  EXPECT_EQ(TextOf(Ui().InfoText), "Unlocks when you reach level 10");

  Click(Screen().closeButton);
  EXPECT_FALSE(Shown(Skins().skinsScreen));
  EXPECT_FALSE(Shown(&Badge().GetNode())) << "closing clears the badge";
  EXPECT_FALSE(TheLevel().BlackHoleRef->TouchPrevented()) << "the hole takes touches again";
  // Closing the screen counts as having seen the new skins, so it takes a second opening to find
  // the mark on the cell gone.
  Open();
  EXPECT_FALSE(Shown(Cell("ball_beach")->newBadge.Get())) << "seen: no longer new";
}

TEST_F(SkinScreenScene, GemsBuyASkinThatTheBallThenWearsInPlay) {
  PlayerManager::SetSavedGemAmount(300);
  Boot(0);
  Open();
  // Taken before the first purchase so that later punches can be counted from here, whatever
  // opening the screen added.
  const int punches = Screen().GemPunches();
  TapCell("ball_tennis");  // 400: too dear
  EXPECT_EQ(PlayerManager::SavedGemAmount(), 300);
  EXPECT_EQ(TextOf(Ui().InfoText), "You don't have enough gem!");
  EXPECT_FALSE(Shown(Screen().unlockView));

  // The detour over another tab puts a redraw between the refused purchase and the good one, which
  // must still find its cell and charge once.
  Tab("Hole");
  Tab("Ball");
  TapCell("ball_candy");  // 250
  EXPECT_EQ(PlayerManager::SavedGemAmount(), 50);
  EXPECT_EQ(TextOf(Screen().gemAmount), "<sprite=0>50");
  // More than punches + 1 means at least two new ones: one for the refused 400 and one for the 250
  // that was paid.
  EXPECT_GT(Screen().GemPunches(), punches + 1) << "the balance punched on both taps";
  ASSERT_TRUE(Shown(Screen().unlockView));
  EXPECT_EQ(Screen().unlockView->Shown()->skinName, "ball_candy");
  // Closing the unlock view returns to the same tab with the new skin already in use; no separate
  // SELECT is needed after buying.
  Click(Screen().unlockView->button);
  EXPECT_FALSE(Shown(Screen().unlockView));
  EXPECT_EQ(Screen().ActiveTab(), SkinType::Ball);
  EXPECT_EQ(Using(), std::vector<std::string>{"ball_candy"});
  EXPECT_EQ(TextOf(Cell("ball_candy")->infoText), "USING");
  EXPECT_EQ(SkinManager::CurrentlySavedBallSkin(), "ball_candy");
  // Bought is kept: back to the plain ball, then the candy again by its SELECT.
  TapCell("ball_default");
  EXPECT_EQ(Using(), std::vector<std::string>{"ball_default"});
  EXPECT_EQ(TextOf(Cell("ball_candy")->infoText), "SELECT");
  TapCell("ball_candy");
  // The second tap on the candy ball finds it unlocked and just selects it; charging again would
  // fail here, as 50 gems don't cover 250.
  EXPECT_EQ(PlayerManager::SavedGemAmount(), 50) << "not sold twice";
  EXPECT_EQ(Using(), std::vector<std::string>{"ball_candy"});

  Click(Screen().closeButton);
  EXPECT_EQ(TextOf(Ui().StartScreenRef->GemAmount), "<sprite=0>50") << "the start screen's balance too";
  Tap();
  ASSERT_EQ(Game().GameState(), State::Playing);
  auto candy = SkinManager::instance()->GetSkinByName("ball_candy");
  Seconds(0.5);
  EXPECT_EQ(BallTexture(), std::dynamic_pointer_cast<BallSkinData>(candy)->texture.get())
      << "the ball rolls in the bought skin";
}

TEST_F(SkinScreenScene, ASelectionRedrawsTheCellsOrClosesTheScreen) {
  for (bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "closes" : "stays open");
    // Unlocks and the chosen skin are kept in the preferences, so without this the second round
    // would start with ball_beach unlocked and in use.
    Prefs::DeleteAll();
    Prefs::SetInt(std::string(SkinManager::UnlockedKeyPrefix) + "player_red", 1);
    Boot(0);
    // Set on the manager once the scene is up and before the selection that reads it.
    Skins().CloseWindowWhenSelect = closes;
    Open();
    TapCell("ball_beach");  // locked: nothing changes
    EXPECT_EQ(Using(), std::vector<std::string>{"ball_default"});
    // Unlocks the skin by writing its saved key, going round the quest. The screen is then closed
    // and opened again so that the cells are drawn with the new state.
    Prefs::SetInt(std::string(SkinManager::UnlockedKeyPrefix) + "ball_beach", 1);
    Click(Screen().closeButton);
    Open();
    TapCell("ball_beach");
    EXPECT_EQ(SkinManager::CurrentlySavedBallSkin(), "ball_beach");
    EXPECT_EQ(Shown(Skins().skinsScreen), !closes);
    // With the screen closed there are no shown cells left to compare, so this round ends here.
    if (closes) continue;
    EXPECT_EQ(Using(), std::vector<std::string>{"ball_beach"}) << "no cell keeps its old state";
    EXPECT_EQ(TextOf(Cell("ball_default")->infoText), "SELECT");
    // A character skin turns the ball into the character: the ball tab then has no skin in use.
    Tab("Character");
    // Can be selected because its key was written before the boot.
    TapCell("player_red");
    EXPECT_EQ(ProtectBall::GameplayType(), ProtectBall::CocukAdamType);
    EXPECT_EQ(Using(), std::vector<std::string>{"player_red"});
    Tab("Ball");
    // No ball cell may claim to be in use now, not even ball_beach, which was the ball chosen
    // last.
    EXPECT_TRUE(Using().empty());
  }
}

TEST_F(SkinScreenScene, ASkinVideoUnlocksOnlyOnceItHasPlayed) {
  Boot(0);
  Open();
  // The ads have not been started yet, so the tap on a video skin is answered with a message and
  // no video opens.
  TapCell("ball_dots");
  EXPECT_EQ(TextOf(Ui().InfoText), "Ad is not ready yet. Try again later.") << "no video loaded yet";

  StartAds();
  TapCell("ball_dots");
  ASSERT_NE(sdk::TestAdNetwork::Showing(), nullptr) << "the video is up";
  // Two seconds in, the video is still running and the skin must still be locked; it then has
  // three more seconds to finish and pay.
  Seconds(2);
  auto dots = Skins().GetSkinByName("ball_dots");
  EXPECT_FALSE(Skins().IsSkinUnlocked(*dots)) << "nothing before the video ends";
  ASSERT_TRUE(RunUntil([&] { return Skins().IsSkinUnlocked(*dots); }, 3));
  Frames(2);
  EXPECT_TRUE(Shown(Screen().unlockView));
  // The video's reward both unlocks the skin and puts it on, as buying with gems does.
  EXPECT_EQ(Using(), std::vector<std::string>{"ball_dots"});
}

TEST_F(SkinScreenScene, WonScreenOffersAGiftAtOnceOrASkinForAVideo) {
  // Level shown as 4: the reached level's hole skin, already unlocked; USE NOW puts it on.
  Boot(3);
  WinLevel();
  EXPECT_EQ(WonUi().state, WinScreenState::SkinUnlocked);
  ASSERT_TRUE(Shown(WonUi().RewardSkinViewRef));
  auto gift = WonUi().RewardSkinViewRef->data;
  ASSERT_NE(gift, nullptr);
  EXPECT_EQ(gift->skinName, "hole_rings");
  // Checked before the button is pressed: the gift belongs to the player already, and USE NOW
  // decides only whether it is worn.
  EXPECT_TRUE(Skins().IsSkinUnlocked(*gift));
  EXPECT_NE(WonUi().RewardSkinViewRef->previewImage->GetSprite(), nullptr);
  EXPECT_EQ(TextOf(WonUi().buttonText), "USE NOW");
  Click(WonUi().skinButton);
  EXPECT_EQ(SkinManager::CurrentlySavedHoleSkin(), "hole_rings");
  // USE NOW also leaves the won screen, so the player needs no second press to go on.
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);

  // Level shown as 7: a video skin; it stays locked until the video has played.
  Boot(6);
  // Started before the win, so that a video is ready when the button is pressed.
  StartAds();
  WinLevel();
  EXPECT_EQ(WonUi().state, WinScreenState::RewardedSkin);
  auto offer = WonUi().RewardSkinViewRef->data;
  ASSERT_NE(offer, nullptr);
  // The quest type is checked and not a name, since several skins can be won by a video and the
  // test doesn't fix which one is offered.
  EXPECT_EQ(offer->questData->type, QuestType::RewardedVideo);
  EXPECT_EQ(TextOf(WonUi().buttonText), "<sprite=1 color=FFFFFF> WATCH");
  Click(WonUi().skinButton);
  ASSERT_NE(sdk::TestAdNetwork::Showing(), nullptr);
  Seconds(2);
  EXPECT_FALSE(Skins().IsSkinUnlocked(*offer));
  ASSERT_TRUE(RunUntil([&] { return Skins().IsSkinUnlocked(*offer); }, 3));
  // The same button changes from WATCH to USE NOW once the video has paid, and the game stays on
  // the won screen until it is pressed again.
  EXPECT_EQ(WonUi().state, WinScreenState::SkinUnlocked);
  EXPECT_EQ(TextOf(WonUi().buttonText), "USE NOW");
  EXPECT_EQ(Game().GameState(), State::Won) << "the player still chooses";
}

// A plain win fills the bar towards the next skin gift by this win's share; the win that gives a
// skin shows the skin instead. The first gift comes after the level shown as 4 (index 3).
TEST_F(SkinScreenScene, APlainWinFillsTheBarTowardsTheNextSkinGift) {
  // Both bars fit (level + 2) / 4, the shown number of the level to come over the 4 at which the
  // gift is given: index 0 gives 2/4, index 2 gives 4/4. The text counts 3 - level: three levels
  // to go from index 0, one from index 2, which is worded as the next level.
  struct Case {
    int level;
    const char* text;  // empty: no bar
    float fill;
  };
  for (Case c :
       {Case{0, "New skin in 3 levels", 2 / 4.0f}, Case{2, "A new skin next level!", 1}, Case{3, "", 0}}) {
    SCOPED_TRACE(c.level);
    Boot(c.level);
    WinLevel();
    // The fill is animated, so reading it straight after the win would catch it on its way.
    Seconds(1.2);  // the bar has grown
    ASSERT_TRUE(WonUi().GiftGroup);
    EXPECT_EQ(Shown(WonUi().GiftGroup.Get()), *c.text != 0);
    // An empty text marks the win that gives the skin itself; the hidden bar's text and fill are
    // not checked.
    if (!*c.text) continue;
    EXPECT_EQ(TextOf(WonUi().GiftText), c.text);
    EXPECT_NEAR(WonUi().GiftFill->FillAmount(), c.fill, 1e-3);
  }
}

}  // namespace
}  // namespace zarn
