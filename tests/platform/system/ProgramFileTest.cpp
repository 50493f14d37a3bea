/*
 * Checks that the program's own path is absolute, free of symbolic links and named after this test
 * executable.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/ProgramFile.h"

TEST(ProgramFile, IsTheRunningExecutableWithLinksResolved) {
  const std::filesystem::path path = platform::system::ProgramFilePath();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.stem(), "test_platform_system");
  EXPECT_EQ(path, std::filesystem::canonical(path));
}
