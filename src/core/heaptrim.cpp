/*
 * Hands freed heap memory back through glibc's malloc_trim, at once or after a second by a timer
 * that repeated requests share.
 */
#include "heaptrim.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReleaseFreedHeap()
{
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void ReleaseFreedHeapSoon()
{
  static bool pending = false;
  if (pending || !QCoreApplication::instance())
    return;
  pending = true;
  QTimer::singleShot(1000, QCoreApplication::instance(), [] {
    pending = false;
    ReleaseFreedHeap();
  });
}
