/*
 * Fills one of two bars from the level number and progress it is given. UpdateLevel chooses
 * between them and keeps the choice in _isBonusLevel, which UpdateProgress then follows, so
 * UpdateLevel has to run first for each new level. On a bonus level the "collected/total" text
 * comes from the wallet reference that UpdateLevel fetches, not from the progress value.
 */
#include "ui/screens/level_progress_ui.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(LevelProgressUI);

void LevelProgressUI::VisitFields(FieldVisitor& v) {
  Visit(v, "legacyProgressBarContainer", legacyProgressBarContainer);
  Visit(v, "newProgressBarContainer", newProgressBarContainer);
  Visit(v, "bonusProgressBarContainer", bonusProgressBarContainer);
  Visit(v, "CurrentLevelLabel", CurrentLevelLabel);
  Visit(v, "NextLevelLabel", NextLevelLabel);
  Visit(v, "ProgressFill", ProgressFill);
  Visit(v, "ChangeColorImages", ChangeColorImages);
  Visit(v, "bonusProgressBar", bonusProgressBar);
  Visit(v, "bonusProgressText", bonusProgressText);
  Visit(v, "gemIcon", gemIcon);
  Visit(v, "GemIconAnimationCooldown", _gemIconAnimationCooldown);
}

void LevelProgressUI::UpdateLevel(int currentLevel, float progress, bool animate) {
  // Bonus levels carry negative numbers: -1 shows the gem bar, while 0 is already a normal level.
  _isBonusLevel = currentLevel < 0;
  if (Node* n = bonusProgressBarContainer.Get()) n->SetActive(_isBonusLevel);
  if (Node* n = legacyProgressBarContainer.Get()) n->SetActive(!_isBonusLevel);
  if (Node* n = newProgressBarContainer.Get()) n->SetActive(false);
  if (_isBonusLevel) {
    // This may still write the counts of a wallet kept from an earlier bonus level; the text set
    // below replaces them.
    SetBonusProgress(0, false);
    GameController* game = GameController::Instance();
    _pm = game ? game->PlayerManagerRef.Get() : nullptr;
    // The wallet counts the level's gems only once it starts; the prepared level knows them already.
    Level* prepared = game ? game->LevelRef.Get() : nullptr;
    const int total = prepared ? prepared->TotalGemCount : _pm ? _pm->MaxGemInLevel() : 0;
    if (Text* t = bonusProgressText.Get()) t->SetText("0/" + std::to_string(total));
    return;
  }
  // Level numbers start at 0, so level 4 shows 5 as the current and 6 as the next.
  if (Text* t = CurrentLevelLabel.Get()) t->SetText(std::to_string(currentLevel + 1));
  if (Text* t = NextLevelLabel.Get()) t->SetText(std::to_string(currentLevel + 2));
  UpdateProgress(progress, animate);
}

void LevelProgressUI::UpdateProgress(float progress, bool animate) {
  if (_isBonusLevel) {
    SetBonusProgress(progress, animate);
    return;
  }
  if (Image* fill = ProgressFill.Get()) fill->SetFillAmount(progress);
}

void LevelProgressUI::SetBonusProgress(float progress, bool animate) {
  // Maps 0 to 1 onto 0.1 to 1: a progress of 0.5 fills the bar to 0.55.
  if (Image* bar = bonusProgressBar.Get()) bar->SetFillAmount(0.1f + 0.9f * progress);  // never empty
  if (PlayerManager* pm = _pm.Get(); pm && bonusProgressText)
    bonusProgressText->SetText(std::to_string(pm->CollectedGem()) + "/" +
                               std::to_string(pm->MaxGemInLevel()));
  Image* icon = gemIcon.Get();
  // With a 0.2 second cooldown, a punch at game time 5 blocks others up to and including 5.2. The
  // zero check keeps a reset to no progress from punching.
  if (!icon || progress <= 0 || !animate || Time::GameTime() <= _currentCooldown) return;
  _currentCooldown = Time::GameTime() + _gemIconAnimationCooldown;
  gemIconAnimation.Kill();
  // A punch cut short can leave the icon at an in-between scale; without this reset the next one
  // would start from there.
  icon->GetNode().SetLocalScale({1, 1, 1});
  gemIconAnimation = Tweens::PunchScale(&icon->GetNode(), {0.2f, 0.2f, 0.2f}, 0.2f, 0, 0);
  ++_punches;
}

void LevelProgressUI::SetColor(const Pair<Color, Color>& colors) {
  for (Ref<Image>& img : ChangeColorImages)
    if (Image* i = img.Get()) i->SetColor(colors.first);
  if (Text* t = CurrentLevelLabel.Get()) t->SetColor(colors.second);
  if (Text* t = NextLevelLabel.Get()) t->SetColor(colors.second);
}

}  // namespace zarn
