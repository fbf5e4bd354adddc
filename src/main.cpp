#include "app/zarnikeditapp.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char **argv)
{
#if defined(__GLIBC__)
  // Blocks of 128 KB and more (a long line's copy, a text joined for a save
  // or the journal) are mapped on their own and given back when freed. Left
  // to itself the allocator raises that bound to the largest block freed so
  // far, and every later copy of a long line then stays in the heap: the
  // process grew by some 10 MB for each few hundred keys typed into a 2 MB
  // line.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  return CZarnikEditApp::run(argc, argv);
}
