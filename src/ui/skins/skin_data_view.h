// One cell of the skin screen: the skin's picture, a padlock while it is locked, a status line
// (the quest while locked, "SELECT", or "USING" on a green panel) and a "NEW" badge for a skin
// unlocked since the screen was last closed. A tap selects an unlocked skin or pursues a locked
// one's quest; a cell without a skin is free and hidden.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "play/ball/skin_data.h"

namespace zarn {

class Button;
class Image;
class Text;

class SkinDataView : public Component {
  ZARN_COMPONENT(SkinDataView)
 public:
  static constexpr Color32 BrownText{152, 83, 24, 255};

  Ref<Image> backgroundImage, lockImage, previewImage;
  Ref<Text> infoText;
  Ref<Node> newBadge;
  Ref<Button> button;
  Color yellowPanel{1, 0.84f, 0.37f, 1};      ///< background of a cell not in use
  Color greenPanel{0.3f, 0.85f, 0.42f, 1};    ///< background of the skin in use
  Color lockedPanel{0.74f, 0.77f, 0.88f, 1};  ///< a locked skin won by playing or watching
  Color lockedText{0.17f, 0.19f, 0.31f, 1};

  std::shared_ptr<SkinData> data;  ///< none: a free cell
  bool isUnlocked = true;
  bool isUsing = false;
  bool isNew = false;
  std::function<void()> OnClickSkinDataView;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

  /// Shows `skin` with these flags; a tap then selects it (unlocked) or pursues its quest.
  void Init(std::shared_ptr<SkinData> skin, bool unlocked, bool isNewSkin, bool using_);
  void Render();
  /// Back to a free cell: no skin, no flags, no picture, plain background, no text.
  void ClearDataView();
  void OnClick();
};

}  // namespace zarn
