// What the SQLite store of Linux does beyond the behaviour every key store
// shares: its file, and the ASCII-only folding of names.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "platform/registry/Registry.h"
#include "testsupport/TempDir.h"

using platform::registry::ERegistryException;
using platform::registry::TRegistry;

namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  testsupport::TempDir m_dir;
  // A folder that does not exist yet, so that opening the store must make it.
  testsupport::ScopedEnv m_store{"QUILLBOOK_REGISTRY", m_dir / "config/quillbook/registry.sqlite3"};
};

TEST_F(RegistryStoreTest, StoreFolderAndFileArePrivateToTheUser) {
  TRegistry registry;
  registry.OpenStore();
  struct stat info {};
  ASSERT_EQ(stat((m_dir / "config/quillbook").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((m_dir / "config/quillbook/registry.sqlite3").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeOpenedFailsWithItsPath) {
  testsupport::WriteFile(m_dir / "plain-file", "not a folder");
  testsupport::WriteFile(m_dir / "not-a-store", std::string(4096, 'x'));
  for (const std::string& path : {m_dir / "plain-file/registry.sqlite3", m_dir / "not-a-store"}) {
    SCOPED_TRACE(path);
    testsupport::ScopedEnv store("QUILLBOOK_REGISTRY", path);
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("\\Software", true));
    EXPECT_FALSE(registry.KeyExists("\\Software"));
    EXPECT_FALSE(registry.ValueExists("x"));
    EXPECT_EQ(registry.ReadString("x"), "");
    EXPECT_TRUE(registry.GetKeyNames().empty());
    EXPECT_FALSE(registry.DeleteKey("\\Software"));
    try {
      registry.WriteString("x", "y");
      FAIL() << "no error";
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_STREQ(e.ClassName(), "ERegistryException");
    }
    EXPECT_THROW(registry.OpenStore(), ERegistryException);
  }
  // The file that is not a store is left as it was.
  EXPECT_EQ(testsupport::ReadFile(m_dir / "not-a-store"), std::string(4096, 'x'));
}

TEST_F(RegistryStoreTest, EightBitLettersCompareExactly) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Names", true));
  registry.WriteString("\xC9t\xE9", "upper");
  EXPECT_FALSE(registry.ValueExists("\xE9t\xE9"));
  registry.WriteString("\xE9t\xE9", "lower");
  EXPECT_EQ(registry.ReadString("\xC9t\xE9"), "upper");
  EXPECT_EQ(registry.GetValueNames().size(), 2u);
}

}  // namespace
