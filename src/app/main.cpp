#include <cstdio>
#include <cstring>
#include "engine/core/engine.h"
int main(int argc, char** argv) {
  zarn::Engine engine;
  for (int i = 0; i < 60; ++i) engine.Tick(1.0 / 60);
  std::puts("zarnball: headless demo ran 60 frames");
  return 0;
}
