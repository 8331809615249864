/*
 * Receives the ad layer's banner show and hide calls and routes them to the one instance held in
 * EngineSlot. Awake takes the slot and registers the handler, and OnDestroy undoes both; either
 * call leaves the node inactive.
 */
#include "ui/ads/banner_placeholder.h"

#include "ads/ad_notifications.h"
#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BannerPlaceholder);

void BannerPlaceholder::Awake() {
  EngineSlot<BannerPlaceholder>::Take(this);
  if (RectTransform* rt = GetNode().GetComponent<RectTransform>()) _posX = rt->AnchoredPosition().x;
  GetNode().SetActive(false);
  // Captures no instance: the calls look it up in the slot, so they do nothing when the slot is
  // empty.
  AdNotifications::SetBannerPlaceholderHandler([](bool visible) {
    if (visible)
      ShowBannerPlaceholder();
    else
      HideBannerPlaceholder();
  });
}

void BannerPlaceholder::OnDestroy() {
  // An instance that does not hold the slot must leave the handler alone, as it serves the one
  // that does.
  if (!EngineSlot<BannerPlaceholder>::Release(this)) return;
  AdNotifications::SetBannerPlaceholderHandler(nullptr);
}

float BannerPlaceholder::CalculateIOSBannerHeight() {
  const float ratio = static_cast<float>(Screen::Height()) / static_cast<float>(std::max(1, Screen::Width()));
  Log::Info("[BannerPlaceholder] Aspect Ratio: " + std::to_string(ratio));
  // A 1536x2048 screen has ratio 1.33 and gets 90; 1170x2532 has 2.16 and gets 50.
  return ratio < 1.5f ? 90 : 50;
}

void BannerPlaceholder::ShowBannerPlaceholder() {
  const float height = IsAndroid ? CalculateAndroidBannerHeight() : CalculateIOSBannerHeight();
  Log::Info("[BannerPlaceholder] Actual Banner Height after calculation: " + std::to_string(height));
  ShowBannerPlaceholder(height);
}

void BannerPlaceholder::ShowBannerPlaceholder(float) {
  // The placeholder is never drawn: the banner itself covers the strip.
  if (BannerPlaceholder* p = EngineSlot<BannerPlaceholder>::Get()) p->GetNode().SetActive(false);
}

void BannerPlaceholder::HideBannerPlaceholder() {
  if (BannerPlaceholder* p = EngineSlot<BannerPlaceholder>::Get()) p->GetNode().SetActive(false);
}

}  // namespace zarn
