#pragma once
// Start-up switches of the web engine, set before the application object is
// made (the engine reads them once, from QTWEBENGINE_CHROMIUM_FLAGS).
//
// All editor pages come from one origin (the page beside the executable):
// they share one render process instead of one each. Pages of other origins
// (previews of the user's sites) keep processes of their own.
//
// Where the engine runs without its sandbox (as root, or when the user turns
// it off), its zygote processes do nothing but start render processes: two
// processes, some 9 MB, for the one or two renderers the program has. They
// are left out then. With the sandbox on they are part of it, and stay.
//
// A few seconds after a page loads, the engine compresses the text of its
// long scripts (Ace's) on a pool thread, and expands it again whenever a
// function not yet compiled first runs. For the editor page that saves less
// than 0.5 MB, and costs 30 to 50 ms of CPU just as the program goes quiet:
// it is turned off.

// Adds the switches to QTWEBENGINE_CHROMIUM_FLAGS, keeping what is there;
// the features turned off join the user's list.
void PrepareWebEngineFlags();
