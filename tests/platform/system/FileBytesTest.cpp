#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "platform/system/Exception.h"
#include "platform/system/FileBytes.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::system;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Sets the umask for the object's lifetime.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(m_old); }

 private:
  mode_t m_old;
};

}  // namespace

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

TEST(FileBytes, NewFileModeFollowsItsKindAndExistingFileKeepsItsMode) {
  ScopedUmask mask(022);
  testsupport::TempDir dir;
  SaveBytesToFile(dir / "page", "x");
  SaveBytesToFile(dir / "program", "x", FileKind::Program);
  EXPECT_EQ(ModeOf(dir / "page"), 0644u);
  EXPECT_EQ(ModeOf(dir / "program"), 0755u);
  fs::permissions(dir / "page", fs::perms::owner_read | fs::perms::owner_write);
  SaveBytesToFile(dir / "page", "y", FileKind::Program);
  EXPECT_EQ(ModeOf(dir / "page"), 0600u);
}

TEST(FileBytes, ReadsFilesThatReportNoSize) {
  EXPECT_FALSE(LoadBytesFromFile("/proc/self/stat").empty());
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
