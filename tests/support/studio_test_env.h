// A clean world for tests of the studio library: the stand-ins' clean world and the attribution
// key (the analytics hub and the game context are the engine's, fresh with each test's). The ad
// layer's tests add their own (ads_test_env.h).
#pragma once

#include "services/analytics.h"
#include "services/game_context.h"
#include "services/kovel_tenjin.h"
#include "support/sdk_test_env.h"

namespace zarn::test {

inline void ResetStudio() {
  ResetSdk();
  KovelTenjin::ResetForTests();
  Random::InitState(12345);
}

struct StudioTest : SdkTest {
  StudioTest() { ResetStudio(); }
  ~StudioTest() override { ResetStudio(); }
};

}  // namespace zarn::test
