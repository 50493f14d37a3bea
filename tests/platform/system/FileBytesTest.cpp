#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/system/Exception.h"
#include "platform/system/FileBytes.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::system;

TEST(FileBytes, WritesAndReadsBackEveryByte) {
  testsupport::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
  SaveBytesToFile(dir / "a.bin", bytes);
  EXPECT_EQ(LoadBytesFromFile(dir / "a.bin"), bytes);
  EXPECT_EQ(testsupport::ReadFile(dir / "a.bin"), bytes);
}

TEST(FileBytes, ReplacingShortensAndEmptyBytesLeaveAnEmptyFile) {
  testsupport::TempDir dir;
  SaveBytesToFile(dir / "a", "a long first content");
  SaveBytesToFile(dir / "a", "short");
  EXPECT_EQ(testsupport::ReadFile(dir / "a"), "short");
  SaveBytesToFile(dir / "a", "");
  EXPECT_TRUE(fs::exists(dir / "a"));
  EXPECT_EQ(fs::file_size(dir / "a"), 0u);
}

TEST(FileBytes, FailuresRaiseTheFileErrorsWithThePath) {
  testsupport::TempDir dir;
  fs::create_directory(dir / "folder");
  struct Case {
    const char* what;
    std::string path;
    bool write;
    std::string message;
  };
  const Case cases[] = {
      {"write into a missing folder", dir / "missing/a", true, "Cannot create file " + (dir / "missing/a")},
      {"write over a folder", dir / "folder", true, "Cannot create file " + (dir / "folder")},
      {"write to no path", "", true, "Cannot create file "},
      {"read a missing file", dir / "missing", false, "Cannot open file " + (dir / "missing")},
      {"read a folder", dir / "folder", false, "Cannot open file " + (dir / "folder")},
      {"read no path", "", false, "Cannot open file "},
  };
  for (const auto& c : cases) {
    try {
      if (c.write)
        SaveBytesToFile(c.path, "x");
      else
        LoadBytesFromFile(c.path);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EFCreateError& e) {
      EXPECT_TRUE(c.write) << c.what;
      EXPECT_EQ(e.what(), c.message) << c.what;
      EXPECT_STREQ(e.ClassName(), "EFCreateError");
    } catch (const EFOpenError& e) {
      EXPECT_FALSE(c.write) << c.what;
      EXPECT_EQ(e.what(), c.message) << c.what;
      EXPECT_STREQ(e.ClassName(), "EFOpenError");
    }
  }
}
