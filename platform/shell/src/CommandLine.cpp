/*
 * Splits a parameter string into separate arguments in one pass, with quotes and backslashes read
 * much as Windows programs read them. A quote left open runs to the end of the text.
 */
#include "platform/shell/CommandLine.h"

namespace platform::shell {

std::vector<std::string> SplitCommandLine(const std::string& parameters) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;  // an argument has begun, possibly empty ("")
  bool quoted = false;
  std::size_t i = 0;
  const std::size_t n = parameters.size();
  while (i < n) {
    const char c = parameters[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) {
        arguments.push_back(current);
        current.clear();
        inArgument = false;
      }
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      std::size_t backslashes = 0;
      while (i < n && parameters[i] == '\\') {
        ++backslashes;
        ++i;
      }
      // Backslashes are special only before a quote: two before it give one and leave the quote to
      // open or close; three give one backslash and a literal quote.
      if (i < n && parameters[i] == '"') {
        current.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(backslashes, '\\');
      }
      continue;
    }
    if (c == '"') {
      // Inside quotes, a doubled quote is one literal quote and quoting continues.
      if (quoted && i + 1 < n && parameters[i + 1] == '"') {
        current += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

}  // namespace platform::shell
