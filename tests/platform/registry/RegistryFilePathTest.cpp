/*
 * Checks which path RegistryFilePath builds from three environment variables. Each case sets all
 * three, calls the function once and compares the complete path. QUILLBOOK_REGISTRY wins as it
 * stands, then comes an absolute XDG_CONFIG_HOME, and last the .config folder under HOME.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/Registry.h"
#include "testsupport/TempDir.h"

using platform::registry::RegistryFilePath;

namespace {

struct FilePathCase {
  const char* what;
  const char* registry;  // "" stands for unset
  const char* configHome;
  const char* home;
  const char* expected;
};

void PrintTo(const FilePathCase& c, std::ostream* out) { *out << c.what; }

class RegistryFilePathTest : public ::testing::TestWithParam<FilePathCase> {};

TEST_P(RegistryFilePathTest, FollowsTheEnvironment) {
  const FilePathCase& c = GetParam();
  testsupport::ScopedEnv registry("QUILLBOOK_REGISTRY", c.registry);
  testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
  testsupport::ScopedEnv home("HOME", c.home);
  EXPECT_EQ(RegistryFilePath(), c.expected);
}

// The rows step down in precedence. With no override, "/cfg" gives
// /cfg/quillbook/registry.sqlite3, while the relative "cfg" is treated like an unset variable and
// gives the same path as the home default.
INSTANTIATE_TEST_SUITE_P(
    Environment, RegistryFilePathTest,
    ::testing::Values(FilePathCase{"override", "/srv/reg.sqlite3", "/cfg", "/home/u", "/srv/reg.sqlite3"},
                      FilePathCase{"config_home", "", "/cfg", "/home/u", "/cfg/quillbook/registry.sqlite3"},
                      FilePathCase{"home_default", "", "", "/home/u",
                                   "/home/u/.config/quillbook/registry.sqlite3"},
                      FilePathCase{"relative_config_home_ignored", "", "cfg", "/home/u",
                                   "/home/u/.config/quillbook/registry.sqlite3"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
