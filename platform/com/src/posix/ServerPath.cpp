/*
 * Gives back the program file's path unchanged, blanks included.
 */
#include "ServerPath.h"

namespace platform::com {

std::string LocalServerPath(const std::string& programFile) { return programFile; }

}  // namespace platform::com
