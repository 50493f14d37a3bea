#include "archive/EntryMarkers.h"

// Kept in a translation unit of its own so that no code that uses the
// opening text can see its value and fold it into an instruction.
namespace SimExe {

extern const char kEntryOpening[] = "#1!#";
extern const char kEntryClosing[] = "!2!#";

}  // namespace SimExe
