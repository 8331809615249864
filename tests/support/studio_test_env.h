// A clean world for tests of the studio library: the stand-ins' clean world. The analytics hub, the
// game context and the stand-ins are the engine's, fresh with each test's.
#pragma once

#include "services/analytics.h"
#include "services/game_context.h"
#include "services/kovel_tenjin.h"
#include "support/sdk_test_env.h"

namespace zarn::test {

using StudioTest = SdkTest;

}  // namespace zarn::test
