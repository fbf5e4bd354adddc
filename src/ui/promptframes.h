#pragma once
// Web views draw through a Qt Quick widget, the engine's delegate. When a
// new frame of the page arrives, that widget waits 5 ms before it draws,
// to gather whatever else changes meanwhile into the same paint: every
// typed key reached the screen 5 ms late for it. The widget that has the
// keyboard now draws its pending frame as soon as the event loop has
// nothing else to do: what arrived together still goes into one paint, and
// no clock is waited for. Other web views keep the toolkit's pace.
//
// The pause is the toolkit's own precise 5 ms timer on the widget; when a
// later toolkit has none, nothing here happens. User-interface thread.

class QObject;

// Starts drawing the focused web view's frames promptly (once per process).
void DrawFocusedFramesPromptly();

// The toolkit's pending "draw a bit later" timer on `quickWidget`, or 0.
int PendingFrameTimer(QObject *quickWidget);
