/*
 * Checks LoadedImageByte, which reads the running program's image in memory by a number counted
 * from 1, against the program's own file. Numbers below 1 give their own low byte, and numbers
 * past the image raise an exception.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system/Exception.h"
#include "platform/system/ModuleImage.h"
#include "platform/system/ProgramFile.h"

using namespace platform::system;

// The header is mapped unchanged, so every byte of it matches the file:
// "\x7fELF" on Linux, "MZ" on Windows.
TEST(ModuleImage, StartsWithTheHeaderOfTheProgramFile) {
#if defined(_WIN32)
  const std::string kMagic = "MZ";
#else
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x
  // escape.
  const std::string kMagic = "\x7f" "ELF";
#endif
  std::ifstream file(ProgramFilePath(), std::ios::binary);
  std::string head(64, '\0');
  ASSERT_TRUE(file.read(head.data(), static_cast<std::streamsize>(head.size())));
  ASSERT_EQ(head.substr(0, kMagic.size()), kMagic);
  for (std::int64_t n = 1; n <= 64; ++n)
    EXPECT_EQ(LoadedImageByte(n), static_cast<std::uint8_t>(head[static_cast<std::size_t>(n - 1)])) << "byte " << n;
}

TEST(ModuleImage, BelowOneAnswersTheLowByteOfN) {
  struct Case {
    std::int64_t n;
    std::uint8_t expected;
  };
  // For example, -257 is ...FEFF in two's complement, so its low byte is 0xFF.
  const Case cases[] = {{0, 0x00}, {-1, 0xFF}, {-2, 0xFE}, {-255, 0x01}, {-256, 0x00}, {-257, 0xFF}};
  for (const auto& c : cases) EXPECT_EQ(LoadedImageByte(c.n), c.expected) << c.n;
}

TEST(ModuleImage, PastTheImageIsAnError) {
  EXPECT_THROW(LoadedImageByte(std::int64_t{1} << 46), Exception);
  // The largest value also catches a range check that first adds it to an address and overflows.
  EXPECT_THROW(LoadedImageByte(INT64_MAX), Exception);
}
