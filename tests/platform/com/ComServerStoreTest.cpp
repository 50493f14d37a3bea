// The class registration on Linux's own key store: a store that cannot be
// written is made by pointing it below a plain file.
#include <string>
#include <vector>

#include "ComServerFixture.h"
#include "testsupport/TempDir.h"

using namespace comtest;

namespace {

struct FailedWriteCase {
  const char* argument;
  bool goesOn;
  int reports;
};

void PrintTo(const FailedWriteCase& c, std::ostream* out) { *out << '"' << c.argument << '"'; }

class ComServerFailedWrite : public ComServerTest, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(ComServerFailedWrite, IsReportedOnlyUnderRegServer) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "plain-file", "x");
  // A store below a plain file cannot be made.
  testsupport::ScopedEnv store("QUILLBOOK_REGISTRY", dir / "plain-file/registry.sqlite3");
  std::vector<std::string> reported;
  server.OnRegistrationError = [&](std::string_view message) { reported.emplace_back(message); };
  const std::vector<std::string> arguments{GetParam().argument};
  EXPECT_EQ(server.Initialize(arguments, programFile), GetParam().goesOn);
  ASSERT_EQ(static_cast<int>(reported.size()), GetParam().reports);
  if (!reported.empty()) {
    EXPECT_EQ(reported[0], "Error creating system registry entry");
  }
  EXPECT_EQ(factory->IsClassObjectRegistered(), GetParam().goesOn);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComServerFailedWrite,
                         ::testing::Values(FailedWriteCase{"/regserver", false, 1}, FailedWriteCase{"", true, 0},
                                           FailedWriteCase{"-automation", true, 0}));

}  // namespace
