#!/usr/bin/env bash
# Builds the browser version into build/web (index.html, zarnball.js, zarnball.wasm, zarnball.data):
# the outside libraries first (web/build_deps.sh, cached), then the game with cmake/web.cmake.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
for tool in emcc em++ node; do
  command -v "$tool" >/dev/null || { echo "web: $tool is missing (apt-get install emscripten node-acorn)" >&2; exit 1; }
done
jobs=${ZARN_JOBS:-$(nproc 2>/dev/null || echo 2)}
web/build_deps.sh
[ -f build/web/build.ninja ] ||
  cmake -G Ninja -S . -B build/web -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/web -j "$jobs" --target zarnball
