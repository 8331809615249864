// A clean world for tests of the studio library: the stand-ins' clean world, plus the analytics hub
// and attribution reset (the game context is the engine's, fresh with each test's). The ad layer's tests add
// their own (ads_test_env.h).
#pragma once

#include "services/analytics.h"
#include "services/game_context.h"
#include "services/kovel_tenjin.h"
#include "support/sdk_test_env.h"

namespace zarn::test {

inline void ResetStudio() {
  ResetSdk();
  Analytics::ResetForTests();
  KovelTenjin::ResetForTests();
  Random::InitState(12345);
}

struct StudioTest : SdkTest {
  StudioTest() { ResetStudio(); }
  ~StudioTest() override { ResetStudio(); }
};

}  // namespace zarn::test
