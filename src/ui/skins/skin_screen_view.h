// The skin screen: three tabs (ball, character, hole) over a scrolling grid of skin cells, the gem
// balance, which punches when it changes, a close button, and the unlock view that celebrates a
// bought or earned skin. The cells themselves are filled by the skin catalogue (SkinManager); this
// view runs the tabs and fits the grid to the screen's aspect ratio.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "play/ball/skin_data.h"

namespace zarn {

class Button;
class GridLayout;
class Image;
class Text;
class SkinUnlockScreenView;

class SkinScreenView : public Component {
  ZARN_COMPONENT(SkinScreenView)
 public:
  Ref<Button> ballButton, characterButton, holeButton, closeButton;
  Ref<GridLayout> grid;
  Ref<Text> gemAmount;
  Ref<SkinUnlockScreenView> unlockView;
  Color activeColor{1, 1, 1, 1};
  Color deactiveColor{1, 1, 1, 125 / 255.0f};
  /// Layout scale: the canvas's width over its reference width (1 on a 9:16 portrait screen, below 1
  /// on taller phones, above on tablets); 16/9 until a screen is made. One per engine, as its screen.
  static float& aspectRatio() { return Engine::Get().State<Layout>().aspectRatio; }

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  float CellHeight() const;
  /// Scales the grid's cells, spacing and padding and the tabs to the canvas's width.
  void HandleResolutions();
  void OnBallButtonClicked() { ShowTab(SkinType::Ball); }
  void OnCharacterButtonClicked() { ShowTab(SkinType::Player); }
  void OnHoleButtonClicked() { ShowTab(SkinType::Hole); }
  void ShowTab(SkinType type);
  SkinType ActiveTab() const { return _tab; }
  void Close();
  /// The balance as "<sprite=0>N", after a short punch of its scale.
  void SetGemAmountText(int amount);
  int GemPunches() const { return _gemPunches; }
  /// The unlock view for a skin just bought or earned; tapping it returns to the grid.
  void ShowUnlock(const std::shared_ptr<SkinData>& skin);

 private:
  struct Layout {
    float aspectRatio = 16.0f / 9.0f;
  };
  Button* TabButton(SkinType type) const;
  void ToggleButtons(SkinType active);

  SkinType _tab = SkinType::Ball;
  Tween _gemIconAnimation;
  int _gemPunches = 0;
  bool _resized = false;
};

}  // namespace zarn
