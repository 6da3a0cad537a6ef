# Sourced by the window tests after `set -u`, with their own arguments: the game's binary ($1) and the
# source folder ($2) as $bin and $src, a skip (exit 77) when xvfb-run is not installed, and a temporary
# folder $tmp that goes when the test ends, which also holds the game's cache folder.
bin=$1
src=$2

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: window test skipped"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
export XDG_CACHE_HOME="$tmp/cache"
