#!/usr/bin/env bash
# The page-script check passes on the checkout and fails on copies that send
# the editor page a script text.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check-page-scripts
source "$(dirname "$0")/plant.sh"
plant server/servercommands.cpp 'static void go(CCodeEditor *e) { e->PostScript(QStringLiteral("x()")); }'
plant search/findall.cpp 'static void go(CCodeEditor *e) { e->PostCall(QStringLiteral("eval"), {}, {}, nullptr, {}); }'
echo "check-page-scripts refuses script texts sent to the page"
