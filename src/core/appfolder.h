#pragma once
// The application folder: where scripts/index.html and
// xmlconfig/runtime_config.xml are found. The folder of the running
// executable, or $ZARNIK_APP_DIR when set (tests run from a subfolder of the
// build). Empty when it cannot be determined.

#include <QString>

QString ApplicationFolder();
