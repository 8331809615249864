// WonScreen: shown when a level is won. It praises the player and names the level; after a bonus
// level it offers to claim the collected gems or to triple them for a rewarded video. The slot of
// the skin offer (RewardViewGroup) shows the skin catalogue's offer, given at once ("USE NOW") or for
// a rewarded video ("WATCH"), and stays hidden while no skin is offered. A plain win ends by a tap
// or by itself after 4 s. A plain win also fills a bar towards the next skin gift.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace zarn {

class Text;
class Image;
class Button;
class RewardSkinView;

enum class WinScreenState : int32_t { Normal = 0, SkinUnlocked = 1, RewardedSkin = 2, Bonus = 3 };
const char* WinScreenStateName(WinScreenState s);

class WonScreen : public Component {
  ZARN_COMPONENT(WonScreen)
 public:
  static constexpr const char* AdNotReadyMessage = "Ad is not ready yet. Try again later.";
  /// "Claim" under the x3 button: a plain label, dimmed but readable.
  static constexpr float ClaimAlpha = 0.75f;

  WonScreen();

  WinScreenState state = WinScreenState::Normal;
  std::vector<std::string> CelebrationTextArr;
  Ref<Button> TapToContinueButton;
  Ref<Text> CelebrationText, LevelText;
  Ref<Button> skinButton;
  Ref<Text> buttonText, tapToContinueText;
  Ref<Node> RewardViewGroup;
  Ref<RewardSkinView> RewardSkinViewRef;  ///< the offered skin's card, inside RewardViewGroup
  Ref<Image> blackBackground;
  Ref<Node> BonusLevelEndGroup;
  Ref<Button> multiplyWithRewardedButton;
  Ref<Text> buttonExtraGemAmount, collectedGemText;
  Ref<Node> GiftGroup;  ///< optional: progress towards the next skin gift, on a plain win
  Ref<Image> GiftFill;
  Ref<Text> GiftText;

  void VisitFields(FieldVisitor& v) override;
  void Init(int level);
  void Render(WinScreenState s);

  void OnContinueClicked();
  void OnBonusContinueClicked();
  void OnClickMultiplyGem();
  void OnClickSkinRewardSelect();
  void OnClickSkinRewardWatch();

 private:
  void SetLevelText(int level);
  void DecideWinScreenState(bool isSkinUnlocked);
  void PopIn();
  void ShowGiftProgress(int level);
};

}  // namespace zarn
