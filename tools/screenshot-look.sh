#!/bin/sh
# Screenshot check of the application's look: runs the look demo on a virtual
# X screen, which saves the screen and its windows as PNG files and prints a
# pixel probe of the theme's colours (exit status 1 when a colour differs).
#
# Usage: tools/screenshot-look.sh [build-dir] [output-dir]
#   build-dir   a configured build tree (default: build); the demo target
#               bench_lookdemo is built in it when missing
#   output-dir  where the PNG files go (default: <build-dir>/look-shots)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$build/look-shots}
demo=$build/bench/bench_lookdemo

if [ ! -x "$demo" ]; then
  cmake --build "$build" --target bench_lookdemo -j2
fi
mkdir -p "$out"

# A fixed screen size and a real X connection: the open menu is a separate
# window, so only a grab of the whole screen shows it with the main window.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$demo" "$out"
