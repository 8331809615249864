#!/usr/bin/env bash
# The runner and the tools end with a message and a failing status where they used to abort (134),
# hang or report success: bad paths, levels that could not run, screenshots that were not written,
# bounds on what the tools make, and SIGTERM/SIGINT during a run.
#   runner_failures_check.sh ZARNBALL ZARN_LEVELS ZARN_NOTIFICATIONS WORK_DIR [STOP_MS]
set -uo pipefail
zarnball=$1 levels=$2 notifications=$3 work=$4 stop_ms=${5:-1000}
rm -rf "$work" && mkdir -p "$work/folder"
: >"$work/file"
failures=0

expect() {  # name expected-status output-fragment command...
  local name=$1 want=$2 fragment=$3
  shift 3
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  if [ "$rc" == "$want" ] && [[ $out == *"$fragment"* ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name: status $rc (want $want), output:"
    echo "$out" | tail -5 | sed 's/^/     /'
    failures=$((failures + 1))
  fi
}

expect "screenshot into a folder" 1 "no screenshot written to $work/folder" \
  "$zarnball" --headless --frames 3 --width 90 --height 160 --data-dir "$work/d1" --screenshot "$work/folder"
expect "autopilot levels ending in error" 1 "1 of 1 levels ended in error" \
  "$zarnball" --headless --autopilot --levels 0 --scene NoSuchScene --data-dir "$work/d2"
expect "demo with a data folder that is a file" 1 "cannot make $work/file/autopilot-demo" \
  "$zarnball" --data-dir "$work/file"
expect "levels encode from a folder" 1 "cannot read $work/folder" "$levels" encode "$work/folder" "$work/x.bin"
expect "levels encode into a folder" 1 "it is a folder" "$levels" encode '{"Level":1,"Pieces":[]}' "$work/folder"
expect "levels decode a folder" 1 "cannot read $work/folder" "$levels" decode "$work/folder"
expect "levels catalogue --count 20000000" 2 "at most --count 100000 and --bonus 10000" "$levels" catalogue --count 20000000
expect "levels catalogue --bonus 2000000000" 2 "at most" "$levels" catalogue --count 1 --bonus 2000000000
expect "levels show past the last level" 2 "level 100000 is out of range: levels are 0 to 99999" \
  "$levels" show 100000 --data-dir "$work/d3"
expect "levels show before the first bonus level" 2 "is out of range" "$levels" show -2147483648 --data-dir "$work/d3"
mkdir -p "$work/home" "$work/tmp"
expect "levels show without --data-dir" 0 "a scratch data folder: $work/tmp/" \
  env HOME="$work/home" XDG_DATA_HOME= ZARN_DATA= TMPDIR="$work/tmp" "$levels" show 7
if [ -n "$(ls -A "$work/home")" ]; then
  echo "FAIL levels show wrote into the player's data folder: $(find "$work/home" | head -3)"
  failures=$((failures + 1))
fi
long="$work/$(printf 'n%.0s' $(seq 1 5000))"
expect "notifications list, over-long path" 1 "File name too long" "$notifications" list --data-dir "$long"
expect "play with an over-long data folder" 0 "cannot examine $long/remote_config.json (File name too long)" \
  "$zarnball" --headless --frames 3 --data-dir "$long"
expect "replay with TMPDIR a file" 2 "replay: cannot make a folder $work/file/zarn_replay_" \
  env TMPDIR="$work/file" "$zarnball" --replay "$(dirname "$0")/../data/recordings/autopilot_levels.zrec" \
  --data-dir "$work/d4"

# The data folder's remote_config.json cannot be examined (a symlink loop): the game starts anyway.
mkdir -p "$work/loop" && ln -s remote_config.json "$work/loop/remote_config.json"
expect "remote_config.json in a symlink loop" 0 "cannot examine $work/loop/remote_config.json" \
  "$zarnball" --headless --frames 3 --data-dir "$work/loop"

# Quitting while the remote-configuration fetch waits on a server that never answers: the fetch
# worker is stopped before anything it posts into is destroyed (the sanitizers see every touch).
python3 -c 'import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True); time.sleep(120)' >"$work/silent_port" &
silent=$!
for _ in $(seq 1 50); do [ -s "$work/silent_port" ] && break; sleep 0.1; done
expect "quit during a stalled fetch" 0 "headless, 30 frames" \
  env ZARN_REMOTE_CONFIG="http://127.0.0.1:$(cat "$work/silent_port")/config.json" \
  "$zarnball" --headless --frames 30 --data-dir "$work/stalled"
kill "$silent"

# A stop signal ends each long run within STOP_MS (a second for the game): play saves its progress
# first; a replay stops comparing, the autopilot's level sweep reports what it played, and the level
# tool ends at once, never with half a file. CHECK (a command) must hold after each stop.
stops() {  # name out-fragment check command...
  local name=$1 fragment=$2 check=$3
  shift 3
  for sig in TERM INT; do
    rm -rf "$work/stop" "$work/catalogue.json"
    "$@" >"$work/$name.$sig.log" 2>&1 &
    local pid=$! rc ms start
    sleep 1.5
    start=$(date +%s%N)
    kill -s "$sig" "$pid"
    wait "$pid"
    rc=$?
    ms=$((($(date +%s%N) - start) / 1000000))
    if [ "$rc" == $((128 + $(kill -l "$sig"))) ] && [ "$ms" -lt "$stop_ms" ] && $check &&
      grep -q -- "$fragment" "$work/$name.$sig.log"; then
      echo "ok   SIG$sig ends the $name in $ms ms"
    else
      echo "FAIL SIG$sig during the $name: status $rc after $ms ms"
      tail -3 "$work/$name.$sig.log" | sed 's/^/     /'
      failures=$((failures + 1))
    fi
  done
}
saved() { grep -q '"LevelKey": 3' "$work/stop/prefs.json"; }
no_catalogue() { [ ! -e "$work/catalogue.json" ]; }
recording=$(dirname "$0")/../data/recordings/autopilot_levels.zrec
stops run "progress saved" saved "$zarnball" --headless --level 3 --frames 10000000 --data-dir "$work/stop"
stops replay "replay: stopped by signal" true "$zarnball" --replay "$recording" --replay-repeat 1000
stops sweep "stopped by signal" true "$zarnball" --headless --autopilot --levels 0-99 --data-dir "$work/stop"
stops "level tool" "zarn levels: stopped by signal" no_catalogue "$levels" catalogue --count 100000 \
  --out "$work/catalogue.json"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
