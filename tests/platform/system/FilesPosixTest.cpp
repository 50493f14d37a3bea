// What the file calls do with the modes, special files and processes of
// Linux.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/system/FileBytes.h"
#include "platform/system/Files.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::system;

namespace {

// Keeps the nine permission bits with set-user, set-group and sticky, and drops the file type. The
// struct starts zeroed, so a failed stat does not lead to reading uninitialised memory.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Sets the umask for the object's lifetime.
class ScopedUmask {
 public:
  // umask can only be read by setting it, so the call that installs the new mask also yields the
  // old one to restore. The mask belongs to the whole process.
  explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(m_old); }

 private:
  mode_t m_old;
};

}  // namespace

TEST(Files, ReadOnlyByModeBitsIsSeenAndCleared) {
  testsupport::TempDir dir;
  const auto path = dir / "book";
  testsupport::WriteFile(path, "x");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(FileIsReadOnly(path));
  const int attr = FileGetAttr(path);
  ASSERT_NE(attr & faReadOnly, 0);

  // Zero means success here, the opposite sense to the calls that answer a bool.
  EXPECT_EQ(FileSetAttr(path, attr & ~faReadOnly), 0);
  EXPECT_FALSE(FileIsReadOnly(path));
  EXPECT_EQ(FileGetAttr(path) & faReadOnly, 0);
  // The file was 0444 before the call, and 0444 with the owner's 0200 added is 0644.
  EXPECT_EQ(ModeOf(path), 0644u) << "only the owner's write bit is added";
}

TEST(Files, SettingReadOnlyRemovesEveryWriteBit) {
  testsupport::TempDir dir;
  const auto path = dir / "book";
  testsupport::WriteFile(path, "x");
  // This makes 0722, with a write bit in each of the three groups. Taking away 0222 leaves 0500,
  // so the owner's read and execute bits must survive.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_write | fs::perms::others_write);
  EXPECT_EQ(FileSetAttr(path, FileGetAttr(path) | faReadOnly), 0);
  EXPECT_EQ(ModeOf(path), 0500u);
  EXPECT_TRUE(FileIsReadOnly(path));
}

TEST(Files, TheTemporaryFolderOfOurOwnIsReadableByTheUserAlone) {
  testsupport::TempDir dir;
  EXPECT_EQ(CreatePrivateDir(dir / "mine"), TPrivateDirResult::Created);
  EXPECT_EQ(ModeOf(dir / "mine"), 0700u);
}

TEST(FileBytes, NewFileModeFollowsItsKindAndExistingFileKeepsItsMode) {
  // The expected modes depend on the mask: 0666 without 022 is 0644, and 0777 without 022 is 0755.
  ScopedUmask mask(022);
  testsupport::TempDir dir;
  SaveBytesToFile(dir / "page", "x");
  SaveBytesToFile(dir / "program", "x", FileKind::Program);
  EXPECT_EQ(ModeOf(dir / "page"), 0644u);
  EXPECT_EQ(ModeOf(dir / "program"), 0755u);
  // A file made unnamed and named when complete gets the same modes.
  SaveBytesToNewFile(dir / "new page", "x");
  SaveBytesToNewFile(dir / "new program", "x", FileKind::Program);
  EXPECT_EQ(ModeOf(dir / "new page"), 0644u);
  EXPECT_EQ(ModeOf(dir / "new program"), 0755u);
  fs::permissions(dir / "page", fs::perms::owner_read | fs::perms::owner_write);
  // Program is passed on purpose: on a file that exists the kind must not add execute bits or
  // widen 0600.
  SaveBytesToFile(dir / "page", "y", FileKind::Program);
  EXPECT_EQ(ModeOf(dir / "page"), 0600u);
}

// Files under /proc report a size of 0 though they have content, so a reader that trusted the size
// would answer nothing.
TEST(FileBytes, ReadsFilesThatReportNoSize) { EXPECT_FALSE(LoadBytesFromFile("/proc/self/stat").empty()); }
