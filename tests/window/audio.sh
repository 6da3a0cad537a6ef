#!/bin/sh
# The game's sound in a real window under a virtual X server, with SDL's disk audio driver writing the
# mix to a file: felling a tree is heard; with the sound switched off by the HUD's button it is silent
# at once, and still silent after a restart on the same save. Exits 77 (skipped) when xvfb-run is not
# installed.
#
# Usage: audio.sh BREWGROVE_BINARY SOURCE_DIR
set -u
. "$(dirname "$0")/common.sh"

# run NAME SAVE SCRIPT EXPECT: one window run on save folder SAVE; its mix is $tmp/NAME.raw.
run() {
  name=$1 save=$2 script=$3 expect=$4
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/$name.raw" \
    xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --build "$src/levels/build.json" --level 0 \
    --save-dir "$tmp/$save" --script "$src/tests/window/$script" --dump-state "$tmp/$name.json" \
    >"$tmp/$name.out" 2>"$tmp/$name.err"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "brewgrove ($name) exited with status $status:"
    cat "$tmp/$name.out" "$tmp/$name.err"
    exit 1
  fi
  if grep -q "without sound" "$tmp/$name.err"; then
    cat "$tmp/$name.err"
    exit 1
  fi
  python3 "$src/tests/window/audio_check.py" "$tmp/$name.raw" "$expect" || exit 1
}

# logs NAME: the wood in the inventory after run NAME (silence proves nothing if no tree was felled).
logs() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["prefs"]["woodCount"]["value"])' "$tmp/$1.json"
}

run on fresh fell-tree.txt audible
grep -q '"treeFall"' "$tmp/on.json" || { echo "the tree's fall is not among the sounds of the dump"; exit 1; }
run off muted mute-and-fell-tree.txt silent
run restart muted fell-tree.txt silent
if [ "$(logs on)" -le 0 ] || [ "$(logs off)" -le 0 ] || [ "$(logs restart)" -le "$(logs off)" ]; then
  echo "a tree was not felled in every run (logs: $(logs on), $(logs off), $(logs restart))"
  exit 1
fi
exit 0
