// BannerPlaceholder: the area under the banner that the ad layer shows and hides with the banner.
// It computes the banner's height for the platform and logs it, and stays hidden: the banner draws
// over the bottom strip that the screens keep free of buttons anyway.
#pragma once

#include "engine/core/component.h"
#include "util/engine_slot.h"

namespace zarn {

class BannerPlaceholder : public Component {
  ZARN_COMPONENT(BannerPlaceholder)
 public:
  static inline bool IsAndroid = false;

  void Awake() override;
  void OnDestroy() override;
  static void ShowBannerPlaceholder();
  static void ShowBannerPlaceholder(float height);
  static void HideBannerPlaceholder();
  static float CalculateAndroidBannerHeight() { return 50; }
  static float CalculateIOSBannerHeight();

 private:
  float _posX = 0;
};

}  // namespace zarn
