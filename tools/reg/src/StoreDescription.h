#pragma once

namespace regtool {

// Where the key store is kept on this system, as the usage says it: one or
// more full lines.
extern const char* const kStoreDescription;

}  // namespace regtool
