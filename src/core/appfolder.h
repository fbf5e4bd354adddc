#pragma once
// The application folder: where scripts/index.html, icons/ and
// xmlconfig/runtime_config.xml are found. In the build folder that is the
// folder of the running executable; an installed program finds them in
// <prefix>/share/zarnik beside its <prefix>/bin. $ZARNIK_APP_DIR, when set,
// wins (tests run from a subfolder of the build). Empty when it cannot be
// determined.

#include <QString>

QString ApplicationFolder();

// The folder of resources for an executable in `executableFolder`: that
// folder itself when it holds scripts/index.html, else the installed data
// folder relative to it when that holds it, else `executableFolder`.
QString ApplicationFolderFor(const QString &executableFolder);
