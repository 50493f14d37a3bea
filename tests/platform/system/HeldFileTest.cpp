#include "platform/system/HeldFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using platform::system::THeldFile;

TEST(HeldFile, NobodyTakesAHeldFileUntilItIsLetGo) {
  testsupport::TempDir dir;
  const std::string path = dir / "mark";
  auto held = THeldFile::CreateNew(path);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(fs::is_regular_file(path));
  // Another holder in this process is refused as another process would be.
  EXPECT_EQ(THeldFile::TakeFree(path), nullptr);
  EXPECT_EQ(THeldFile::CreateNew(path), nullptr) << "it is there already";
  held.reset();
  auto taken = THeldFile::TakeFree(path);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(THeldFile::TakeFree(path), nullptr);
  // Removed while held: nothing is left to take.
  EXPECT_TRUE(taken->RemoveAndLetGo());
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_EQ(THeldFile::TakeFree(path), nullptr);
}

TEST(HeldFile, OnlyAPlainFileCanBeTaken) {
  testsupport::TempDir dir;
  fs::create_directory(dir / "folder");
  EXPECT_EQ(THeldFile::TakeFree(dir / "folder"), nullptr);
  EXPECT_EQ(THeldFile::TakeFree(dir / "missing"), nullptr);
  EXPECT_EQ(THeldFile::TakeFree(""), nullptr);
  EXPECT_EQ(THeldFile::CreateNew(dir / "missing/mark"), nullptr);
  EXPECT_EQ(THeldFile::CreateNew(dir / "folder"), nullptr);
  if (!testsupport::CanMakeSymlinks()) GTEST_SKIP() << "a link as the mark: " << testsupport::kNoSymlinksReason;
  testsupport::WriteFile(dir / "elsewhere", "not ours to lock");
  fs::create_symlink(dir / "elsewhere", dir / "link");
  EXPECT_EQ(THeldFile::TakeFree(dir / "link"), nullptr);
  // Made under a name a link already has, the mark is refused rather than
  // written through the link.
  EXPECT_EQ(THeldFile::CreateNew(dir / "link"), nullptr);
  EXPECT_EQ(testsupport::ReadFile(dir / "elsewhere"), "not ours to lock");
}
