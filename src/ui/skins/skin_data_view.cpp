/*
 * Draws one skin in a grid cell and routes its tap to the skin manager. Init stores the skin and
 * its flags, chooses the tap's handler and calls Render, which draws from those fields. Nothing
 * here looks up whether a skin is unlocked, new or in use, so the caller has to pass fresh flags
 * when that changes. ClearDataView undoes Init, after which taps do nothing.
 */
#include "ui/skins/skin_data_view.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/skin_offer_rules.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SkinDataView);

void SkinDataView::VisitFields(FieldVisitor& v) {
  Visit(v, "backgroundImage", backgroundImage);
  Visit(v, "lockImage", lockImage);
  Visit(v, "previewImage", previewImage);
  Visit(v, "infoText", infoText);
  Visit(v, "newBadge", newBadge);
  Visit(v, "button", button);
  Visit(v, "yellowPanel", yellowPanel);
  Visit(v, "greenPanel", greenPanel);
  Visit(v, "lockedPanel", lockedPanel);
  Visit(v, "lockedText", lockedText);
}

void SkinDataView::Awake() {
  if (Button* b = button.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([this] { OnClick(); });
  }
}

void SkinDataView::Init(std::shared_ptr<SkinData> skin, bool unlocked, bool isNewSkin, bool using_) {
  data = std::move(skin);
  isUnlocked = unlocked;
  isNew = isNewSkin;
  isUsing = using_;
  // The handler is chosen once from the flag, so a skin unlocked later needs another Init; setting
  // isUnlocked and calling Render changes the look but leaves the tap going to OnLockedSkinTapped.
  if (isUnlocked)
    OnClickSkinDataView = [this] { SkinManager::ActivateSkin(*this); };
  else
    OnClickSkinDataView = [this] { SkinManager::OnLockedSkinTapped(*this); };
  Render();
}

void SkinDataView::OnClick() {
  if (data && OnClickSkinDataView) OnClickSkinDataView();
}

namespace {

void SetPicture(Image* preview, const SkinData& skin) {
  // Without a panel image the sprite becomes null, which Render checks afterwards to hide the
  // picture's node.
  preview->SetSprite(skin.SkinPanelImage ? Sprite::FromTexture(skin.SkinPanelImage, skin.skinName) : nullptr);
  // A character stands taller in its picture than a ball or a hole sits.
  struct Place {
    Vec2 at;
    float size;
  };
  const Place place = skin.Type == SkinType::Player ? Place{{0, 34}, 236}
                      : skin.Type == SkinType::Hole ? Place{{-2, 40}, 200}
                                                    : Place{{0, 40}, 190};
  // Set on every draw, since a later Init may give the cell a skin of another kind and size: 236
  // for a character, 190 for a ball.
  if (RectTransform* rt = preview->Rect()) {
    rt->SetAnchoredPosition(place.at);
    rt->SetSizeDelta({place.size, place.size});
  }
}

}  // namespace

void SkinDataView::Render() {
  Image* bg = backgroundImage.Get();
  Image* preview = previewImage.Get();
  Text* info = infoText.Get();
  // These two run before the check for a skin, so an empty cell still hides its padlock and badge.
  if (Image* lock = lockImage.Get()) lock->GetNode().SetActive(data && !isUnlocked);
  if (Node* badge = newBadge.Get()) badge->SetActive(data && isNew);
  if (!data) return;
  if (preview) {
    SetPicture(preview, *data);
    preview->GetNode().SetActive(preview->GetSprite() != nullptr);
  }
  const Color white = Color::White();
  const Color brown = BrownText.ToColor();
  if (isUsing) {
    if (bg) bg->SetColor(greenPanel);
    if (preview) preview->SetColor(white);
    if (info) {
      info->SetText("USING");
      info->SetColor(white);
    }
    return;
  }
  if (isUnlocked) {
    if (bg) bg->SetColor(yellowPanel);
    if (preview) preview->SetColor(white);
    if (info) {
      info->SetText("SELECT");
      info->SetColor(brown);
    }
    return;
  }
  // Locked: a skin the player can act on here (a video, gems) keeps the yellow panel; the rest sit
  // on a calm grey-blue panel. The pictures stay nearly whole so the player sees what waits.
  const QuestType quest = data->questData ? data->questData->type : QuestType::ReachLevel;
  // A locked skin without quest data counts as ReachLevel and so is not actionable. A SpendGem
  // skin gets the yellow panel, full opacity and brown text; a ReachLevel skin gets lockedPanel,
  // 0.8 opacity and lockedText.
  const bool actionable = quest == QuestType::RewardedVideo || quest == QuestType::SpendGem;
  const Color panel = actionable ? yellowPanel : lockedPanel;
  const Color picture{1, 1, 1, actionable ? 1.0f : 0.8f};
  if (bg) bg->SetColor(panel);
  if (preview) preview->SetColor(picture);
  if (info) {
    info->SetText(LockedQuestText(*data, SkinManager::AmountRewardedVideoWatch()));
    info->SetColor(actionable ? brown : lockedText);
  }
}

void SkinDataView::ClearDataView() {
  data = nullptr;
  isUnlocked = isUsing = isNew = false;
  OnClickSkinDataView = nullptr;
  // Reset by hand, because Render returns before touching picture, background and text when there
  // is no skin.
  if (Image* preview = previewImage.Get()) preview->SetSprite(nullptr);
  if (Image* bg = backgroundImage.Get()) bg->SetColor(yellowPanel);
  if (Text* info = infoText.Get()) info->SetText("");
  if (Image* lock = lockImage.Get()) lock->GetNode().SetActive(false);
  if (Node* badge = newBadge.Get()) badge->SetActive(false);
}

}  // namespace zarn
