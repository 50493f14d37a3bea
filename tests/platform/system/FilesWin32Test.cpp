// What the file calls do with the attributes and access lists of Windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <filesystem>
#include <vector>

#include "platform/system/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wine.h"

namespace fs = std::filesystem;
using namespace platform::system;

namespace {

// Answers the raw TOKEN_USER of the process, or an empty vector on failure. Its Sid pointer points
// into the same buffer, so the caller must keep the vector alive while using it and must not rely
// on a copy of the bytes.
std::vector<unsigned char> UserOfThisProcess() {
  HANDLE token = nullptr;
  std::vector<unsigned char> buffer;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return buffer;
  // The first query has no buffer and is expected to fail; it is made only to learn the size. If
  // that gives nothing, the second query fails too and the buffer is cleared.
  DWORD size = 0;
  ::GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  if (!::GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size)) buffer.clear();
  ::CloseHandle(token);
  return buffer;
}

}  // namespace

TEST(FilesWin32, TheReadOnlyAttributeIsSeenSetAndCleared) {
  testsupport::TempDir dir;
  const std::string path = dir / "book.exe";
  testsupport::WriteFile(path, "x");
  ASSERT_EQ(FileSetAttr(path, FileGetAttr(path) | faReadOnly), 0);
  // Asks Windows directly, since FileSetAttr and FileGetAttr could agree with each other and still
  // miss the real attribute.
  EXPECT_NE(::GetFileAttributesW(fs::path(path).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(FileIsReadOnly(path));
  EXPECT_NE(FileGetAttr(path) & faReadOnly, 0);
  // Unlike on Linux the attribute keeps the file from being deleted.
  EXPECT_FALSE(RemoveFile(path));
  EXPECT_TRUE(fs::exists(path));

  // Needed before the second RemoveFile, which can succeed only once the attribute is gone.
  ASSERT_EQ(FileSetAttr(path, FileGetAttr(path) & ~faReadOnly), 0);
  EXPECT_FALSE(FileIsReadOnly(path));
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(fs::exists(path));
}

TEST(FilesWin32, TheHiddenAttributeIsTheSystems) {
  testsupport::TempDir dir;
  const std::string path = dir / "page.htm";
  testsupport::WriteFile(path, "x");
  // Set through the system call because the name has no leading dot, so the hidden flag can only
  // come from the attribute.
  ASSERT_TRUE(::SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(FileGetAttr(path), faHidden | faArchive);
  // Changing the read-only bit keeps the others.
  ASSERT_EQ(FileSetAttr(path, faReadOnly), 0);
  // faReadOnly was passed alone, without the hidden and archive flags, and both are still there.
  // The same holds below, where 0 takes away just the read-only bit.
  EXPECT_EQ(FileGetAttr(path), faHidden | faArchive | faReadOnly);
  ASSERT_EQ(FileSetAttr(path, 0), 0);
  EXPECT_EQ(FileGetAttr(path), faHidden | faArchive);
}

TEST(FilesWin32, APrivateFolderLetsInTheUserAloneAndInheritsNothing) {
  testsupport::TempDir dir;
  const std::string path = dir / "mine";
  ASSERT_EQ(CreatePrivateDir(path), TPrivateDirResult::Created);
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The system allocates the descriptor, and acl points inside it. LocalFree must therefore wait
  // until the last use of the list and its entry, and acl is never freed by itself.
  ASSERT_EQ(::GetNamedSecurityInfoW(fs::path(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &acl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
  // The test is skipped only when both hold. On Windows itself a missing protected flag goes on to
  // fail below. The descriptor is freed first because GTEST_SKIP returns.
  if (testsupport::RunningUnderWine() && (control & SE_DACL_PROTECTED) == 0) {
    ::LocalFree(descriptor);
    GTEST_SKIP() << "Wine does not keep the access list a folder is created with on this file system";
  }
  EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the parent's entries are not inherited";
  ASSERT_NE(acl, nullptr);
  // Asserted, not just expected: entry 0 is fetched next, and one entry is what proves that nobody
  // else is let in.
  ASSERT_EQ(acl->AceCount, 1);
  void* ace = nullptr;
  ASSERT_TRUE(::GetAce(acl, 0, &ace));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  // The cast above fits only an entry of this type, so the type is checked before the SID is
  // compared.
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  const std::vector<unsigned char> user = UserOfThisProcess();
  ASSERT_FALSE(user.empty());
  // The SID is stored in place at the end of the entry, so the address of SidStart is the address
  // of the SID. EqualSid compares the content, as the two lie in different buffers.
  EXPECT_TRUE(::EqualSid(&allowed->SidStart, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid));
  ::LocalFree(descriptor);
  // The user can still work inside it.
  testsupport::WriteFile(fs::path(path) / "PAGE.HTM", "page");
  EXPECT_EQ(testsupport::ReadFile(fs::path(path) / "PAGE.HTM"), "page");
}
