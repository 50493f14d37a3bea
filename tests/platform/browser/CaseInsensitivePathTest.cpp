/*
 * Checks two ways of matching a path against the files beneath a root folder without regard to
 * letter case: a single look-up, and a tree that keeps folder listings between look-ups. A fixture
 * builds the same small set of files for both, mostly named in capitals, and a second folder
 * outside the root whose file must stay out of reach. The tests ask with other spellings and
 * expect the name on disk, or nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/browser/CaseInsensitivePath.h"
#include "testsupport/TempDir.h"

namespace pb = platform::browser;
using namespace std::string_literals;

namespace {

// A plain comparison of beginnings would accept "/tmp/bookshelf", whose first nine characters are
// "/tmp/book"; the match has to end at a separator or at the end of the path.
TEST(IsUnderRoot, ComparesWholeComponents) {
  const struct {
    const char* root;
    const char* path;
    bool under;
  } kCases[] = {
      {"/tmp/book", "/tmp/book/INDEX.HTM", true},
      {"/tmp/book/", "/tmp/book/INDEX.HTM", true},  // a closing separator on the root
      {"/tmp/book", "/tmp/book", true},
      {"/tmp/book", "/tmp/bookshelf/INDEX.HTM", false},  // a longer sibling name
      {"/tmp/book", "/tmp/BOOK/INDEX.HTM", false},       // the root itself is taken as written
      {"/tmp/book", "/tmp", false},
      {"", "/tmp/book/INDEX.HTM", false},
      {"relative", "relative/INDEX.HTM", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(pb::IsUnderRoot(c.root, c.path), c.under) << c.root << " " << c.path;
}

class ResolveCaseInsensitive : public testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows file system ignores letter case itself: there every name is found as written";
#endif
  }
  // The constructor runs before SetUp, so the files are written even on a system where SetUp then
  // skips the test.
  ResolveCaseInsensitive() {
    std::filesystem::create_directories(dir.Path() / "PICS" / "SMALL");
    testsupport::WriteFile(dir.Path() / "INDEX.HTM", "");
    testsupport::WriteFile(dir.Path() / "START PAGE.HTM", "");
    testsupport::WriteFile(dir.Path() / "PICS" / "A.PNG", "");
    testsupport::WriteFile(dir.Path() / "PICS" / "SMALL" / "B.PNG", "");
    // Two names that differ only in case, and the one asked for exactly.
    testsupport::WriteFile(dir.Path() / "Both.htm", "");
    // "O" (0x4F) comes before "o" (0x6F) in byte order, so this name wins when "both.htm" matches
    // neither spelling exactly.
    testsupport::WriteFile(dir.Path() / "BOTH.HTM", "");
    std::filesystem::create_directories(outside.Path());
    testsupport::WriteFile(outside.Path() / "SECRET.TXT", "");
  }
  testsupport::TempDir dir;
  testsupport::TempDir outside;
};

TEST_F(ResolveCaseInsensitive, FindsTheNameOnDiskOrNothing) {
  const std::string root = dir.Path().string();
  // Leads up from the root and down into the other folder by its exact names, so a refusal is not
  // merely due to a difference in case.
  const std::string rel = "../" + outside.Path().filename().string() + "/SECRET.TXT";
  const struct {
    const char* what;
    std::string path;
    std::optional<std::string> found;
  } kCases[] = {
      {"small letters", root + "/index.htm", root + "/INDEX.HTM"},
      {"exact", root + "/INDEX.HTM", root + "/INDEX.HTM"},
      {"a blank", root + "/Start Page.htm", root + "/START PAGE.HTM"},
      {"folders in mixed case", root + "/pics/Small/b.png", root + "/PICS/SMALL/B.PNG"},
      {"doubled and dot separators", root + "//pics/./a.png", root + "/PICS/A.PNG"},
      {"an exact match comes first", root + "/Both.htm", root + "/Both.htm"},
      {"else the first match in byte order", root + "/both.htm", root + "/BOTH.HTM"},
      {"the root itself", root, root},
      {"a missing name", root + "/nothing.htm", std::nullopt},
      {"a missing folder", root + "/docs/a.png", std::nullopt},
      {"a file taken as a folder", root + "/index.htm/a.png", std::nullopt},
      {"climbing out", root + "/" + rel, std::nullopt},
      {"not under the root", outside.Path().string() + "/secret.txt", std::nullopt},
      // The system would read the name only up to the zero byte.
      {"a zero byte climbing out", root + "/..\0x"s, std::nullopt},
      {"a zero byte after a name", root + "/INDEX.HTM\0.png"s, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pb::ResolveCaseInsensitive(root, c.path), c.found);
  }
}

TEST_F(ResolveCaseInsensitive, ATreeReadsEachFolderOnce) {
  const std::string root = dir.Path().string();
  // The closing separator must not be doubled in the results, which are expected as the root, one
  // "/" and the names on disk.
  pb::CaseInsensitiveTree tree(root + "/");
  EXPECT_EQ(tree.Resolve(root + "/pics/a.png"), root + "/PICS/A.PNG");
  // Written after the first look-up: the names of the folder are already known.
  testsupport::WriteFile(dir.Path() / "PICS" / "LATE.PNG", "");
  // "late.png" differs in case from the file, so it can only be matched through the stored names,
  // which were read before the file was written.
  EXPECT_EQ(tree.Resolve(root + "/pics/late.png"), std::nullopt);
  EXPECT_EQ(tree.Resolve(root + "/pics/LATE.PNG"), root + "/PICS/LATE.PNG") << "a name as written is still found";
  EXPECT_EQ(tree.Resolve(root + "/pics/small/B.png"), root + "/PICS/SMALL/B.PNG") << "a folder not read before";
}

}  // namespace
