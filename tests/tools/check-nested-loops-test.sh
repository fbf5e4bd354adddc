#!/usr/bin/env bash
# The nested-loop check passes on the checkout and fails on copies with a
# planted QEventLoop or processEvents.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check-nested-loops
source "$(dirname "$0")/plant.sh"
plant editor/zarnikeditdoc.cpp 'static void wait() { QEventLoop loop; loop.exec(); }'
plant shell/mainframe.cpp 'static void spin() { QCoreApplication::processEvents(); }'
plant search/findall.h '#include <QEventLoop>'
echo "check-nested-loops refuses nested event loops"
