#pragma once

namespace pack {

// Pictures of several megabytes pass through every worker thread; blocks
// this large are to be mapped and given back when freed, instead of staying
// in the threads' heaps, so that the memory held follows the entries in
// flight. Call once at the start.
void ReturnLargeBlocksToTheSystem();

}  // namespace pack
