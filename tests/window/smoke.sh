#!/bin/sh
# The game in a real window under a virtual X server, once on desktop OpenGL and once on OpenGL ES 3.0:
# each must start, play, write a screenshot of a drawn frame and exit 0, and the two pictures of the
# same (fixed-step, scripted) moment must match closely. Exits 77 (skipped) when xvfb-run is not
# installed.
#
# Usage: smoke.sh BREWGROVE_BINARY SOURCE_DIR BUILD_LIST [EXPECTED_DRAW_CALLS]
set -u
. "$(dirname "$0")/common.sh"
build=$3
want_draws=${4:-}

# A machine without a sound card still mixes: the dummy driver takes the mix and drops it.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# run NAME [FLAGS...]: one window run on a fresh save; its screenshot is $tmp/NAME.png.
run() {
  name=$1
  shift
  xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --build "$build" --level 0 --save-dir "$tmp/save-$name" \
    --script "$src/tests/window/still.txt" --screenshot "$tmp/$name.png" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err"
  status=$?
  cat "$tmp/$name.out"
  if [ "$status" -ne 0 ]; then
    echo "brewgrove ($name) exited with status $status:"
    cat "$tmp/$name.err"
    exit 1
  fi
  if grep -q "GL driver reported error" "$tmp/$name.err"; then
    cat "$tmp/$name.err"
    exit 1
  fi
  if [ ! -s "$tmp/$name.png" ]; then
    echo "no screenshot was written ($name)"
    exit 1
  fi
  python3 "$src/tests/window/png_check.py" "$tmp/$name.png" 540 960 || exit 1

  draws=$(sed -n 's/^draw calls: \([0-9]*\)$/\1/p' "$tmp/$name.out")
  if [ -z "$draws" ] || [ "$draws" -le 0 ]; then
    echo "no draw call count was reported ($name)"
    exit 1
  fi
  if [ -n "$want_draws" ] && [ "$draws" -ne "$want_draws" ]; then
    echo "expected $want_draws draw calls (one per mesh kind and pass, one for the world quads, one for the HUD), got $draws ($name)"
    exit 1
  fi
}

run gl
if ! grep -q '^gl: [0-9]' "$tmp/gl.out" || grep -q '^gl: OpenGL ES' "$tmp/gl.out"; then
  echo "the default run did not draw with desktop OpenGL"
  exit 1
fi
run gles --gles
if ! grep -q '^gl: OpenGL ES 3' "$tmp/gles.out"; then
  echo "--gles did not draw with OpenGL ES 3"
  exit 1
fi
# The two drivers may round a soft edge differently; anything more is a shader that went wrong.
python3 "$src/tests/window/png_check.py" --compare "$tmp/gl.png" "$tmp/gles.png" 1.0 0.005 || exit 1
exit 0
