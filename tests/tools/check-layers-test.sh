#!/usr/bin/env bash
# The layer check passes on the checkout and fails on a copy with one planted
# upward include, on one that reaches sideways into a sibling library, and on
# ones that reach the editor's web-bound headers from a subsystem, directly
# or through a header that includes them, or bring the web engine into the
# editor handle.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check-layers
source "$(dirname "$0")/plant.sh"
plant editor/codeeditor.cpp '#include "shell/mainframe.h"'
plant core/console.h '#include "ui/messagebox.h"'
plant run/runcommands.cpp '#include "server/servermanager.h"'
plant search/findall.cpp '#include "editor/codeeditor.h"'
plant journal/crashjournal.cpp '#include "editor/savejob.h"'
plant editor/editorhandle.h '#include <QWebEngineView>'
echo "check-layers refuses upward and sideways includes, and the editor's web-bound headers in subsystems"
