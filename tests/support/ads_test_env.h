// A clean world for tests of the ad layer: the studio's clean world and the ad layer's own state.
#pragma once

#include "ads/ad_notifications.h"
#include "ads/video_ads_max.h"
#include "support/studio_test_env.h"

namespace zarn::test {

inline void ResetAds() {
  ResetStudio();
  AdNotifications::ResetForTests();
  VideoAdsMax::ResetForTests();
}

struct AdsTest : StudioTest {
  AdsTest() { ResetAds(); }
  ~AdsTest() override { ResetAds(); }
};

}  // namespace zarn::test
