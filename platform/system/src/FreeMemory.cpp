#include "platform/system/FreeMemory.h"

#include <cstdlib>  // names the C library, so that __GLIBC__ is known below

#if defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif

namespace platform::system {

void ReturnFreeMemoryToSystem() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#elif defined(_WIN32)
  ::_heapmin();
#endif
}

void ReturnLargeBlocksWhenFreed() {
  // The Windows heap gives blocks of about half a megabyte or more their own
  // virtual allocation and frees it with the block: nothing to set there.
#if defined(__GLIBC__)
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace platform::system
