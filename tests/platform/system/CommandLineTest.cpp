#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/system/CommandLine.h"

namespace {

TEST(ProgramArguments, AreTheProgramsOwnAfterItsName) {
  char name[] = "program";
  char claimed[] = "claimed-\xC3\xA9";
  char* argv[] = {name, claimed, nullptr};
  const std::vector<std::string> arguments = platform::system::ProgramArguments(2, argv);
#if defined(_WIN32)
  // Windows: the process's wide command line counts, not the 8-bit copy
  // that argv holds; this test program was not started with that argument.
  EXPECT_EQ(std::find(arguments.begin(), arguments.end(), std::string(claimed)), arguments.end());
#else
  EXPECT_EQ(arguments, std::vector<std::string>{claimed});
#endif
}

}  // namespace
