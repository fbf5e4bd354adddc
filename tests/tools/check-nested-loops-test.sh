#!/usr/bin/env bash
# The nested-loop check passes on the checkout and fails on copies with a
# planted QEventLoop or processEvents.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
check=$here/tools/check-nested-loops
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$here/src" >/dev/null

plant() {
  rm -rf "$work/src" && cp -r "$here/src" "$work/src"
  echo "$2" >>"$work/src/$1"
  if "$check" "$work/src" 2>/dev/null; then
    echo "not refused: $2 in $1" >&2
    exit 1
  fi
}
plant editor/zarnikeditdoc.cpp 'static void wait() { QEventLoop loop; loop.exec(); }'
plant shell/mainframe.cpp 'static void spin() { QCoreApplication::processEvents(); }'
plant search/findall.h '#include <QEventLoop>'
echo "check-nested-loops refuses nested event loops"
