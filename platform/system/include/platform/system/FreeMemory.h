#pragma once

namespace platform::system {

// Hands the memory that the process's allocator holds free back to the
// system, from every thread's pool: after work spread over many threads,
// what they freed would otherwise stay resident for the rest of the program.
void ReturnFreeMemoryToSystem();

// From now on, blocks of a megabyte or more get a mapping of their own and
// go back to the system as soon as they are freed. Without it the allocator
// keeps a freed large block for reuse in the pool of the thread that made
// it, so that threads decoding large entries would leave their freed
// megabytes resident for good.
void ReturnLargeBlocksWhenFreed();

}  // namespace platform::system
