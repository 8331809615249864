// The test programs' main: the tests' environment by default (the project's assets, SDL's dummy audio
// and offscreen video), so a test program run by hand behaves as it does under CTest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("ZARN_ASSETS", ZARN_PROJECT_ASSETS, 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Tests add the developer console where they mean to; the dev preset would add it to every scene.
  setenv("ZARN_DEVELOPER_BUILD", "0", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
