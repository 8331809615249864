/*
 * Fills the skin card and animates it as its node is enabled and disabled. Init stores the skin
 * and draws it through Render, while the pop and the rays depend only on the node becoming active,
 * so the two can happen in either order.
 */
#include "ui/skins/reward_skin_view.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/skins/skin_offer_rules.h"
#include "ui/skins/skin_unlock_screen_view.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(RewardSkinView);

void RewardSkinView::VisitFields(FieldVisitor& v) {
  Visit(v, "previewImage", previewImage);
  Visit(v, "nameText", nameText);
  Visit(v, "risingSuns", risingSuns);
  Visit(v, "glowImage", glowImage);
}

void RewardSkinView::OnEnable() {
  // An earlier pop may still be running on this node. It is ended before the scale returns to
  // zero, so two movements do not drive the same scale.
  Tweens::Kill(&GetNode());
  GetNode().SetLocalScale({0, 0, 0});
  Tweens::Scale(&GetNode(), {1, 1, 1}, 0.5f).SetEase(Ease::OutBounce).SetTarget(&GetNode());
  StartRays(risingSuns, 14);
}

void RewardSkinView::OnDisable() { StopRays(risingSuns); }

void RewardSkinView::Init(std::shared_ptr<SkinData> skin) {
  data = std::move(skin);
  Render();
}

void RewardSkinView::Render() {
  // Without a skin the card keeps whatever it showed before.
  if (!data) return;
  if (Text* name = nameText.Get()) name->SetText(SkinDisplayName(*data));
  if (Image* preview = previewImage.Get()) {
    ShowPanelPicture(preview, *data);
    // A character stands taller in its picture than a ball or a hole.
    const bool character = data->Type == SkinType::Player;
    if (auto* rect = preview->GetNode().GetComponent<RectTransform>()) {
      rect->SetAnchoredPosition(character ? Vec2{0, 42} : Vec2{-2, 25});
      const float size = character ? 250.0f : 230.0f;
      rect->SetSizeDelta({size, size});
    }
  }
}

}  // namespace zarn
