/*
 * Fits expected error text to the build and system under test. A tool that reads HTML gets its
 * text back untouched, so a left-out note from it still shows up in a comparison.
 */
#include "ToolAbilities.h"

namespace packtest {

std::string WithoutLeftOutNotes(const std::string& err) {
  if (kToolReadsHtml) return err;
  std::string kept;
  for (const std::string& line : SplitLines(err)) {
    const bool leftOut =
        line.find("not checked: reading HTML pages is not available in this build") != std::string::npos ||
        line.find("reading the home page's <title> is not available in this build") != std::string::npos;
    if (!leftOut) kept += line + "\n";
  }
  return kept;
}

std::string MissingFileMessage(const std::string& name) {
#ifdef _WIN32
  return name + ": ";
#else
  return name + ": No such file or directory";
#endif
}

}  // namespace packtest
