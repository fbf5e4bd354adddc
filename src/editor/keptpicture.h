#pragma once
// The picture a web view keeps while hidden. The view draws through a
// QQuickWidget, which in the software scene keeps an image of the whole
// view, 4 bytes a pixel (0.9 MB for the editor of a 1100 x 760 window, 4 MB
// and more on a large screen), for as long as it exists, hidden or not. A
// hidden editor lets it go; shown again, the image is made anew and the
// scene drawn into it at once, before the view's first paint, so the user
// sees the document as it was, never an empty frame. (Until then the first
// paint showed the image of the moment the view was hidden, and the new one
// came a few milliseconds later.) Only the software scene's image is let go;
// where the toolkit lacks the widget's own functions for it, nothing is. The engine keeps two more images
// of each view (its compositor's surface and the frame handed over) that no
// interface reaches.

class QWidget;

// Releases the image `view`'s picture widget keeps; true if it did.
bool ReleaseKeptPicture(QWidget *view);
// Makes it anew and draws the scene into it now: for a view shown again
// whose picture was released.
void RedrawKeptPicture(QWidget *view);
