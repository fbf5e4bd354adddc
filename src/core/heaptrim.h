#pragma once
// Long texts pass through the heap in several copies while they load (the
// file's bytes and text, the messages that carry it to the page). The C
// library keeps what they leave for reuse, some ten megabytes for a 10 MB
// file; this gives it back to the system.

// Releases the heap's free memory at once.
void ReleaseFreedHeap();
// The same, a second from now, once whatever still holds a copy has let go;
// calls meanwhile add nothing.
void ReleaseFreedHeapSoon();
