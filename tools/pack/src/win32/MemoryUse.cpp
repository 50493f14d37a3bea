#include "pack/MemoryUse.h"

namespace pack {

// The Windows heap takes every block of more than half a megabyte straight
// from the system and gives it back when it is freed: nothing to set.
void ReturnLargeBlocksToTheSystem() {}

}  // namespace pack
