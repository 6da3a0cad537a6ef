#!/bin/sh
# The game in a real window under a virtual X server: it must start, play, write a screenshot of a
# drawn frame and exit 0. Exits 77 (skipped) when xvfb-run is not installed.
#
# Usage: smoke.sh BREWGROVE_BINARY SOURCE_DIR BUILD_LIST [EXPECTED_DRAW_CALLS]
set -u
bin=$1
src=$2
build=$3
want_draws=${4:-}

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: window test skipped"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --build "$build" --level 0 --save-dir "$tmp/save" \
  --seconds 2 --screenshot "$tmp/shot.png" >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?
cat "$tmp/out.txt"
if [ "$status" -ne 0 ]; then
  echo "brewgrove exited with status $status:"
  cat "$tmp/err.txt"
  exit 1
fi
if [ ! -s "$tmp/shot.png" ]; then
  echo "no screenshot was written"
  exit 1
fi
python3 "$src/tests/window/png_check.py" "$tmp/shot.png" 540 960 || exit 1

draws=$(sed -n 's/^draw calls: \([0-9]*\)$/\1/p' "$tmp/out.txt")
if [ -z "$draws" ] || [ "$draws" -le 0 ]; then
  echo "no draw call count was reported"
  exit 1
fi
if [ -n "$want_draws" ] && [ "$draws" -ne "$want_draws" ]; then
  echo "expected $want_draws draw calls (one per mesh kind and pass, one for the world quads, one for the HUD), got $draws"
  exit 1
fi
exit 0
