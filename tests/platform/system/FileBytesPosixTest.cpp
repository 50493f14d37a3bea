/*
 * Saves files under a fixed umask to check the mode they get, and loads a file whose size the
 * system reports as zero.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include "platform/system/FileBytes.h"
#include "testsupport/TempDir.h"

// What the file calls do with the modes and special files of Linux.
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
  // umask returns the mask it replaces, which the destructor puts back.
  explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(m_old); }

 private:
  mode_t m_old;
};

}  // namespace

// With mask 022 a page gets 0666 less 022, a program 0777 less 022.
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

// The loader has to read until the end, not trust the reported size.
TEST(FileBytes, ReadsFilesThatReportNoSize) { EXPECT_FALSE(LoadBytesFromFile("/proc/self/stat").empty()); }
