#!/usr/bin/env bash
# The browser test: renders the native harness's frames (the zarnball executable of a desktop build:
# the argument, else build/dev's or build/release's), builds the web target if needed, installs the
# driver (puppeteer-core, cached in build/web-tools) and writes the deploy folder (build/web-site);
# then serves that folder on a free port of 127.0.0.1 as production would (web/serve.py) and runs
# web/browser_test.mjs against Debian's Chromium, comparing its frames with the native ones.
#   browser_test.sh [--prepare | --play] [ZARNBALL]
# --prepare does the first half (CTest's Web.Prepare, one core, beside other tests), --play the
# second (Web.BrowserPlaysAndKeepsProgress, which wants two cores to itself); neither does both.
# Exit 77 (CTest skip) only when the toolchain is absent and cannot be installed here.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
skip() { echo "SKIP: $*"; exit 77; }
start=$(date +%s)
mode=both
case "${1:-}" in
  --prepare | --play) mode=${1#--}; shift ;;
esac

for tool in emcc node npm python3; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || skip "chromium is not installed"

out=${ZARN_WEB_TEST_OUT:-$root/build/web-test}
tools=build/web-tools
# The native frames, the web build, the driver and the deploy folder.
prepare() {  # [ZARNBALL]
  local native=${1:-} frames=() pid
  for candidate in build/dev/src/app/zarnball build/release/src/app/zarnball; do
    [ -n "$native" ] || [ ! -x "$candidate" ] || native=$candidate
  done
  [ -x "$native" ] || { echo "no native zarnball to compare the browser's frames with (build the dev preset)" >&2; exit 1; }
  # The native harness's frames of level 0 (seed 7, 540x960) at the moments web/browser_test.mjs holds
  # its run: the start screen at 1 s, play at 3 s after a tap at 1 s (the frame the browser's tap
  # lands in), the won screen at 17.5 s. Rendered beside the web build.
  mkdir -p "$out/native"
  shoot() {  # NAME ARGS...
    local name=$1
    shift
    "$native" --headless --level 0 --seed 7 --width 540 --height 960 --screenshot "$out/native/$name.png" "$@" \
      >"$out/native/$name.log" 2>&1 &
    frames+=($!)
  }
  shoot start --seconds 1
  shoot play --tap-at 0.995 --seconds 3
  shoot won --tap-at 0.995 --seconds 17.5

  jobs=$(nproc 2>/dev/null || echo 2)
  ZARN_JOBS=${ZARN_JOBS:-$((jobs < 4 ? jobs : 4))} web/build.sh

  if ! cmp -s web/package-lock.json "$tools/package-lock.json" || [ ! -d "$tools/node_modules/puppeteer-core" ]; then
    mkdir -p "$tools"
    cp web/package.json web/package-lock.json "$tools/"
    # puppeteer-core never fetches a browser; the variable makes sure nothing else does either.
    (cd "$tools" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts >/dev/null) ||
      skip "cannot install puppeteer-core from npm"
  fi

  python3 web/deploy.py build/web build/web-site
  for pid in "${frames[@]}"; do
    wait "$pid" || { cat "$out"/native/*.log >&2; echo "the native harness could not render its frames" >&2; exit 1; }
  done
  echo "web test: prepared in $(($(date +%s) - start))s"
}

# Serves the deploy folder and plays it.
play() {
  for f in "$out"/native/{start,play,won}.png build/web-site/index.html "$tools/node_modules/puppeteer-core"; do
    [ -e "$f" ] || { echo "$f is missing: run tests/web/browser_test.sh --prepare first" >&2; exit 1; }
  done
  played=$(date +%s)
  log=$(mktemp)
  python3 -u web/serve.py build/web-site 0 >"$log" 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
  port=
  for _ in $(seq 50); do
    port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$log"; echo "the static server did not start" >&2; exit 1; }

  rc=0
  # ES modules find packages beside the script, so it runs from the driver's folder.
  cp web/browser_test.mjs web/picture.mjs "$tools/"
  node "$tools/browser_test.mjs" --url "http://127.0.0.1:$port/" --dir build/web --site build/web-site \
    --out "$out" --native "$out/native" --chromium "$chromium" || rc=$?
  echo "web test: browser $(($(date +%s) - played))s; screenshots and results in $out"
  return $rc
}

[ "$mode" = play ] || prepare "$@"
[ "$mode" = prepare ] || play
