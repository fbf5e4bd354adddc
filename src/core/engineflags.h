#pragma once
// Start-up switches of the web engine, set before the application object is
// made (the engine reads them once, from QTWEBENGINE_CHROMIUM_FLAGS).
//
// All editor pages come from one origin (the page beside the executable):
// they share one render process instead of one each. Pages of other origins
// (previews of the user's sites) keep processes of their own.

#include <QByteArray>

// Adds the switches to QTWEBENGINE_CHROMIUM_FLAGS, keeping what is there.
void PrepareWebEngineFlags();
// The switches added.
QByteArray WebEngineFlags();
