#!/usr/bin/env bash
# The page-script check passes on the checkout and fails on copies that send
# the editor page a script text.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
check=$here/tools/check-page-scripts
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
plant server/servercommands.cpp 'static void go(CCodeEditor *e) { e->PostScript(QStringLiteral("x()")); }'
plant search/findall.cpp 'static void go(CCodeEditor *e) { e->PostCall(QStringLiteral("eval"), {}, {}, nullptr, {}); }'
echo "check-page-scripts refuses script texts sent to the page"
