#pragma once

#include <string>
#include <vector>

namespace platform::shell {

// Splits a parameter string into arguments the way programs of the reader's
// platform split their command line: blanks and tabs separate arguments
// outside double quotes; a double quote starts or ends a quoted part without
// being kept; "" inside a quoted part is one literal quote; backslashes are
// literal except before a double quote, where 2n backslashes give n and the
// quote keeps its meaning, and 2n + 1 backslashes give n and a literal quote.
// An empty quoted part ("") is an empty argument.
std::vector<std::string> SplitCommandLine(const std::string& parameters);

}  // namespace platform::shell
