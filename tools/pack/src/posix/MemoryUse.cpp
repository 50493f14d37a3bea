/*
 * Makes malloc map blocks from 1 MiB up separately, so freeing one returns its memory at once.
 */
#include "pack/MemoryUse.h"

#include <malloc.h>

namespace pack {

void ReturnLargeBlocksToTheSystem() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }

}  // namespace pack
