// LevelProgressUI: the level HUD. A normal level shows a bar between the current and the next
// level's numbers; a bonus level shows a gem bar "collected/total" whose gem icon punches as gems
// come in (at most once per cooldown). Two instances: the play screen's and the lost screen's.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "util/collections.h"

namespace zarn {

class Image;
class Text;
class PlayerManager;

class LevelProgressUI : public Component {
  ZARN_COMPONENT(LevelProgressUI)
 public:
  Ref<Node> legacyProgressBarContainer, newProgressBarContainer, bonusProgressBarContainer;
  Ref<Text> CurrentLevelLabel, NextLevelLabel, bonusProgressText;
  Ref<Image> ProgressFill, bonusProgressBar, gemIcon;
  std::vector<Ref<Image>> ChangeColorImages;
  Tween gemIconAnimation;

  void VisitFields(FieldVisitor& v) override;
  void UpdateLevel(int currentLevel, float progress, bool animate);
  void UpdateProgress(float progress, bool animate);
  void SetColor(const Pair<Color, Color>& colors);
  bool IsBonusLevel() const { return _isBonusLevel; }
  /// Punches started so far (the cooldown keeps them apart).
  int Punches() const { return _punches; }

 private:
  void SetBonusProgress(float progress, bool animate);
  bool _isBonusLevel = false;
  float _gemIconAnimationCooldown = 0.2f;
  float _currentCooldown = 0;
  int _punches = 0;
  Ref<PlayerManager> _pm;
};

}  // namespace zarn
