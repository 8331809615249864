// A clean world for tests of the ad layer: the studio's clean world. The ad layer's own state
// belongs to the engine, so each test's fresh engine starts it afresh.
#pragma once

#include "ads/ad_notifications.h"
#include "ads/video_ads_max.h"
#include "support/studio_test_env.h"

namespace zarn::test {

using AdsTest = StudioTest;

}  // namespace zarn::test
