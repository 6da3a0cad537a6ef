#!/bin/sh
# The small touches cost no draw call: a frame of the first level with "+1"s over the character, the
# grinder squashing as it takes flowers and the money box shaking is drawn with as many calls as the
# level left still. The touches run's state dump shows they were really there at the picture's frame.
# Exits 77 (skipped) when xvfb-run is not installed.
#
# Usage: touches.sh BREWGROVE_BINARY SOURCE_DIR
set -u
. "$(dirname "$0")/common.sh"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# run NAME SCRIPT: one window run of the first level on a fresh save; prints the draw calls it reports.
run() {
  xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --build "$src/levels/build.json" --level 0 \
    --save-dir "$tmp/save-$1" --script "$2" --screenshot "$tmp/$1.png" --dump-state "$tmp/$1.json" \
    >"$tmp/$1.out" 2>"$tmp/$1.err"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "brewgrove ($1) exited with status $status:" >&2
    cat "$tmp/$1.err" >&2
    exit 1
  fi
  sed -n 's/^draw calls: \([0-9]*\)$/\1/p' "$tmp/$1.out"
}

still=$(run still "$src/tests/window/still.txt") || exit 1
busy=$(run touches "$src/tests/window/touches.txt") || exit 1
echo "draw calls: still $still, with the touches $busy"

python3 - "$tmp/touches.json" "$tmp/still.json" <<'PY' || exit 1
import json, sys
d = json.load(open(sys.argv[1]))
objects = {o["path"]: o for o in d["objects"]}
rest = {o["path"]: o for o in json.load(open(sys.argv[2]))["objects"]}["UIManager/HUD/Money"]["position"]
popups = [p for p, o in objects.items() if p.startswith("Player/Popups/Popup") and p.count("/") == 2 and o["active"]]
grinder = objects["Stations/GrinderArea/Pieces/Grinder"]["state"]
money = objects["UIManager/HUD/Money"]["position"]
problems = []
if len(popups) < 2:
    problems.append("fewer than two +1s up: %s" % popups)
if d["prefs"]["flowerCount"]["value"] == 0 or grinder["flowerCount_InMachine"] == 0:
    problems.append("the grinder is not taking flowers: %s" % grinder)
if money == rest:
    problems.append("the money box is at rest")
if problems:
    print("the touches were not on screen:", "; ".join(problems))
    sys.exit(1)
PY
if [ -z "$still" ] || [ "$still" != "$busy" ]; then
  echo "the touches changed the draw calls (still ${still:-none}, with the touches ${busy:-none})"
  exit 1
fi
exit 0
