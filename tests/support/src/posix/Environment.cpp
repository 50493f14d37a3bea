/*
 * Makes folders and reads and changes the environment through the POSIX C library, and answers
 * that a POSIX build is not running under Wine.
 */
#include "Environment.h"

#include <stdlib.h>

#include <stdexcept>

namespace testsupport {

std::filesystem::path MakeFreshFolder(const std::filesystem::path& prefix) {
  // mkdtemp writes the chosen name over the six X's in this string, which is then the path
  // returned.
  std::string pattern = prefix.string() + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

bool GetEnvironmentValue(const std::string& name, std::string& value) {
  const char* found = getenv(name.c_str());
  if (found == nullptr) return false;
  value = found;
  return true;
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void RemoveEnvironmentValue(const std::string& name) { unsetenv(name.c_str()); }

}  // namespace testsupport

#include "testsupport/Wine.h"

namespace testsupport {

bool RunningUnderWine() { return false; }

}  // namespace testsupport
