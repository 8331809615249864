/*
 * Presents one skin on a view that animates while it is active. Show stores the skin, fills
 * picture and name, then activates the node; OnEnable and OnDisable start and stop the tweens on
 * the rays and the card. A click hides the view and passes control to the callback left by the
 * opener.
 */
#include "ui/skins/skin_unlock_screen_view.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "ui/skins/skin_offer_rules.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SkinUnlockScreenView);

void StartRays(std::vector<Ref<Image>>& rays, float secondsPerTurn) {
  for (size_t i = 0; i < rays.size(); ++i) {
    Image* ray = rays[i].Get();
    if (!ray) continue;
    Node* n = &ray->GetNode();
    // A restarted ray must drop its earlier tween first, or two would drive one rotation. Kill
    // finds it through the target set below.
    Tweens::Kill(n);
    n->SetLocalRotation(Quat::Euler({0, 0, 0}));
    // With 12 seconds per turn, ray 0 turns by -360 degrees in 12 s, ray 1 by +360 in 15.6 s and
    // ray 2 by -360 in 19.2 s.
    const float sense = i % 2 ? 1.0f : -1.0f;
    Tweens::LocalRotate(n, {0, 0, sense * 360}, secondsPerTurn * (1 + 0.3f * static_cast<float>(i)),
                        RotateMode::FastBeyond360)
        .SetEase(Ease::Linear)
        .SetLoops(-1)
        .SetTarget(n);
  }
}

void StopRays(std::vector<Ref<Image>>& rays) {
  for (Ref<Image>& r : rays)
    if (Image* ray = r.Get()) Tweens::Kill(&ray->GetNode());
}

void ShowPanelPicture(Image* image, const SkinData& skin) {
  if (!image) return;
  // A skin without a picture sets a null sprite, so the previous skin's picture does not linger.
  image->SetSprite(skin.SkinPanelImage ? Sprite::FromTexture(skin.SkinPanelImage, skin.skinName) : nullptr);
  image->GetNode().SetActive(image->GetSprite() != nullptr);
}

void SkinUnlockScreenView::VisitFields(FieldVisitor& v) {
  Visit(v, "button", button);
  Visit(v, "previewImage", previewImage);
  Visit(v, "nameText", nameText);
  Visit(v, "rays", rays);
  Visit(v, "card", card);
}

void SkinUnlockScreenView::Awake() {
  if (Button* b = button.Get()) {
    b->OnClick.RemoveAllListeners();
    b->OnClick.AddListener([this] { OnClick(); });
  }
}

void SkinUnlockScreenView::OnEnable() {
  StartRays(rays, 12);
  if (Node* c = card.Get()) {
    Tweens::Kill(c);
    c->SetLocalScale({0, 0, 0});
    Tweens::Scale(c, 1.0f, 0.5f).SetEase(Ease::OutBack).SetTarget(c);
  }
}

void SkinUnlockScreenView::OnDisable() {
  StopRays(rays);
  if (Node* c = card.Get()) Tweens::Kill(c);
}

// The skin must not be null: it is dereferenced here.
void SkinUnlockScreenView::Show(const std::shared_ptr<SkinData>& skin) {
  _skin = skin;
  ShowPanelPicture(previewImage.Get(), *skin);
  if (Text* t = nameText.Get()) t->SetText(SkinDisplayName(*skin));
  GetNode().SetActive(true);
}

void SkinUnlockScreenView::OnClick() {
  GetNode().SetActive(false);
  if (OnSkinUnlockCallback) {
    // Moved out and cleared before the call, so it runs once and may itself set a new callback for
    // the next showing.
    auto callback = std::move(OnSkinUnlockCallback);
    OnSkinUnlockCallback = nullptr;
    callback();
  }
}

}  // namespace zarn
