/*
 * Exercises TRegistry on a private store: opening and creating keys by path, reading and writing
 * values, deleting subtrees and listing names. The fixture holds the store, and the TRegistry
 * objects of a test meet in it. The helpers open a fresh TRegistry per call, so what they read
 * does not depend on the object that wrote it. Tests about state held in one object, such as the
 * open key or the chosen root, keep a TRegistry of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "registrytest/PrivateRegistry.h"

using platform::registry::ERegistryException;
using platform::registry::RootKey;
using platform::registry::TRegistry;

namespace {

// Turns a case description into a test name, since GoogleTest accepts just letters, digits and
// underscores there: "relative from the root" becomes "relative_from_the_root". Two descriptions
// in one suite must still differ after this. The cast matters because isalnum is undefined for
// negative char values.
std::string TestName(const char* what) {
  std::string name;
  for (const char c : std::string(what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// GoogleTest builds a new fixture for each test, so no test sees keys left by another. The member
// outlives the TRegistry objects local to a test body.
class RegistryTest : public ::testing::Test {
 protected:
  registrytest::PrivateRegistry m_registry;
};

// A failing ASSERT leaves this helper but not the test that called it; the test is marked failed
// and runs on.
void CreateKey(const std::string& path, RootKey root = RootKey::CurrentUser) {
  TRegistry registry;
  registry.SetRootKey(root);
  ASSERT_TRUE(registry.OpenKey(path, true)) << path;
}

// The two markers keep a missing key and a missing value apart from a value that is really empty,
// because ReadString answers "" for an absent value as well. ASSERT macros need a void function,
// so failures are reported through the returned text.
std::string ReadValue(const std::string& path, const std::string& name, RootKey root = RootKey::CurrentUser) {
  TRegistry registry;
  registry.SetRootKey(root);
  if (!registry.OpenKey(path, false)) return "<no key>";
  if (!registry.ValueExists(name)) return "<no value>";
  return registry.ReadString(name);
}

void WriteValue(const std::string& path, const std::string& name, const std::string& data,
                RootKey root = RootKey::CurrentUser) {
  TRegistry registry;
  registry.SetRootKey(root);
  ASSERT_TRUE(registry.OpenKey(path, true)) << path;
  registry.WriteString(name, data);
}

TEST_F(RegistryTest, BookmarkRoundTripThroughRelativeKeysInASecondObject) {
  {
    // Each relative open starts from the key opened just before it, so the three calls walk down
    // one branch. The block ends this object before the value is read back through another one.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software", true));
    ASSERT_TRUE(registry.OpenKey("Quillbook1.0", true));
    ASSERT_TRUE(registry.OpenKey("My Book7", true));
    EXPECT_EQ(registry.CurrentPath(), "Software\\Quillbook1.0\\My Book7");
    registry.WriteString("bookmark", "http://quillbook/PAGE3.HTM");
  }
  EXPECT_EQ(ReadValue("\\Software\\Quillbook1.0\\My Book7", "bookmark"), "http://quillbook/PAGE3.HTM");
}

struct PathCase {
  const char* what;
  const char* openFirst;  // opened before the path under test
  const char* path;
  bool canCreate;
  std::optional<std::string> expected;  // CurrentPath afterwards; nullopt: OpenKey fails
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.what; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second Test base
// beside the one RegistryTest already has.
class OpenKeyPathTest : public RegistryTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(OpenKeyPathTest, OpensTheRightKey) {
  const PathCase& c = GetParam();
  CreateKey("\\Alpha\\Beta\\Gamma");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(c.openFirst, false));
  // Taken before the open under test, so that a refused path can be compared with it: after
  // "\Alpha", the failing "Gamma" must leave CurrentPath at "Alpha".
  const std::string before = registry.CurrentPath();
  const bool opened = registry.OpenKey(c.path, c.canCreate);
  EXPECT_EQ(opened, c.expected.has_value());
  // A failed open leaves the open key as it was.
  EXPECT_EQ(registry.CurrentPath(), c.expected.value_or(before));
}

// Gamma exists solely below Beta, which is why the relative name "Gamma" fails from Alpha. The
// expected paths have no leading separator and use the stored spelling, so "\ALPHA\beta\gAmMa"
// reads back as "Alpha\Beta\Gamma". In "\\Alpha\\Beta\" the doubled and trailing separators add no
// level.
INSTANTIATE_TEST_SUITE_P(
    Paths, OpenKeyPathTest,
    ::testing::Values(
        PathCase{"absolute from the root", "", "\\Alpha\\Beta", false, "Alpha\\Beta"},
        PathCase{"relative from the root", "", "Alpha", false, "Alpha"},
        PathCase{"relative from an open key", "\\Alpha", "Beta\\Gamma", false, "Alpha\\Beta\\Gamma"},
        PathCase{"absolute from a deeper key", "\\Alpha\\Beta", "\\Alpha", false, "Alpha"},
        PathCase{"other letter case keeps the stored case", "", "\\ALPHA\\beta\\gAmMa", false,
                 "Alpha\\Beta\\Gamma"},
        PathCase{"empty parts are skipped", "\\Alpha", "\\\\Alpha\\\\Beta\\", false, "Alpha\\Beta"},
        PathCase{"empty path reopens the open key", "\\Alpha\\Beta", "", false, "Alpha\\Beta"},
        PathCase{"a lone separator is the root", "\\Alpha\\Beta", "\\", false, ""},
        PathCase{"relative name that is not a child", "\\Alpha", "Gamma", false, std::nullopt},
        PathCase{"missing absolute key", "\\Alpha", "\\Delta", false, std::nullopt},
        PathCase{"missing levels are created", "\\Alpha", "New\\Deeper", true, "Alpha\\New\\Deeper"},
        PathCase{"creating an existing key opens it", "", "\\alpha\\BETA", true, "Alpha\\Beta"}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(RegistryTest, CreatedKeysExistForLaterOpensAndMissingOnesAreNotCreated) {
  TRegistry registry;
  EXPECT_FALSE(registry.KeyExists("\\Software\\Quillbook1.0"));
  EXPECT_FALSE(registry.OpenKey("\\Software\\Quillbook1.0", false));
  // The refused open must not leave even the parent level behind.
  EXPECT_FALSE(registry.KeyExists("\\Software"));
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quillbook1.0", true));
  registry.CloseKey();
  EXPECT_EQ(registry.CurrentPath(), "");
  EXPECT_TRUE(registry.KeyExists("\\Software"));
  // After CloseKey a relative path is looked up from the root, and here in another letter case
  // too.
  EXPECT_TRUE(registry.KeyExists("software\\quillbook1.0"));
}

struct NameCase {
  const char* what;
  const char* first;
  const char* second;
  bool same;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class NameCaseTest : public RegistryTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameCaseTest, ValueNamesIgnoreAsciiCaseAndKeepTheFirstSpelling) {
  const NameCase& c = GetParam();
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Names", true));
  registry.WriteString(c.first, "one");
  EXPECT_EQ(registry.ValueExists(c.second), c.same);
  registry.WriteString(c.second, "two");
  // When both spellings name one value, the second write replaces the data seen under the first.
  // Otherwise "one" must still be there.
  EXPECT_EQ(registry.ReadString(c.first), c.same ? "two" : "one");
  const std::vector<std::string> expected =
      c.same ? std::vector<std::string>{c.first} : std::vector<std::string>{c.first, c.second};
  // Both lists are sorted the same way, so this test does not depend on the order GetValueNames
  // uses.
  std::vector<std::string> names = registry.GetValueNames();
  std::sort(names.begin(), names.end());
  std::vector<std::string> sortedExpected = expected;
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(names, sortedExpected);
}

TEST_P(NameCaseTest, KeyNamesIgnoreAsciiCaseAndKeepTheFirstSpelling) {
  const NameCase& c = GetParam();
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(std::string("\\Keys\\") + c.first, true));
  ASSERT_TRUE(registry.OpenKey(std::string("\\Keys\\") + c.second, true));
  // Opening "Keys\BOOKMARK" after "Keys\Bookmark" was created reports "Keys\Bookmark": the path
  // comes from the stored key, not from the request.
  EXPECT_EQ(registry.CurrentPath(), std::string("Keys\\") + (c.same ? c.first : c.second));
  ASSERT_TRUE(registry.OpenKey("\\Keys", false));
  EXPECT_EQ(registry.GetKeyNames().size(), c.same ? 1u : 2u);
  // This holds for the pair of different names as well, because "Book" is listed before "Book1".
  EXPECT_EQ(registry.GetKeyNames().front(), c.first);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, NameCaseTest,
    ::testing::Values(NameCase{"upper over mixed", "Bookmark", "BOOKMARK", true},
                      NameCase{"mixed over lower", "bookmark", "BookMark", true},
                      NameCase{"digits and marks kept", "Page 1.HTM", "page 1.htm", true},
                      NameCase{"a longer name is another name", "Book", "Book1", false},
                      NameCase{"underscore is no letter", "a_b", "A_B", true}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(RegistryTest, DefaultValueIsTheEmptyNameAndIsAbsentUntilWritten) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\CLSID\\{X}", true));
  EXPECT_FALSE(registry.ValueExists(""));
  // Reading gives "" for the absent default value too, so ValueExists is what tells absent from
  // empty.
  EXPECT_EQ(registry.ReadString(""), "");
  registry.WriteString("", "eProtocol");
  registry.WriteString("Other", "x");
  EXPECT_TRUE(registry.ValueExists(""));
  EXPECT_EQ(registry.ReadString(""), "eProtocol");
  EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"", "Other"}));
  EXPECT_TRUE(registry.DeleteValue(""));
  EXPECT_FALSE(registry.ValueExists(""));
  EXPECT_FALSE(registry.DeleteValue(""));
  EXPECT_EQ(registry.ReadString("Other"), "x");
}

TEST_F(RegistryTest, RootKeysHoldValuesOfTheirOwn) {
  // Values can sit on a root itself. Both "\" and "" lead there when no key is open, and the two
  // roots must not share their default value.
  WriteValue("\\", "", "user root");
  WriteValue("", "", "classes root", RootKey::ClassesRoot);
  EXPECT_EQ(ReadValue("\\", ""), "user root");
  EXPECT_EQ(ReadValue("\\", "", RootKey::ClassesRoot), "classes root");
}

TEST_F(RegistryTest, DeleteKeyRemovesTheSubtreeAndNothingBeside) {
  // The neighbours are chosen to catch a loose match: Book1 begins with the deleted name, Boo is
  // the beginning of it, and Other\Book ends in the same part. The value on Software checks that
  // the parent keeps its data.
  WriteValue("\\Software\\Book", "bookmark", "b");
  WriteValue("\\Software\\Book\\Deep\\Deeper", "v", "deep");
  WriteValue("\\Software\\Book1", "bookmark", "b1");
  WriteValue("\\Software\\Boo", "bookmark", "boo");
  WriteValue("\\Software\\Other\\Book", "bookmark", "other");
  WriteValue("\\Software", "top", "t");

  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software", false));
  // The name is relative to the open key and differs in case from the stored "Book". Software
  // stays open afterwards, as the listing of its children below shows.
  EXPECT_TRUE(registry.DeleteKey("BOOK"));
  EXPECT_FALSE(registry.KeyExists("\\Software\\Book"));
  EXPECT_FALSE(registry.KeyExists("\\Software\\Book\\Deep\\Deeper"));
  EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"Boo", "Book1", "Other"}));
  EXPECT_EQ(ReadValue("\\Software\\Book1", "bookmark"), "b1");
  EXPECT_EQ(ReadValue("\\Software\\Boo", "bookmark"), "boo");
  EXPECT_EQ(ReadValue("\\Software\\Other\\Book", "bookmark"), "other");
  EXPECT_EQ(ReadValue("\\Software", "top"), "t");

  // A key made again under the old name starts empty: nothing of the
  // deleted subtree comes back.
  ASSERT_TRUE(registry.OpenKey("\\Software\\Book", true));
  EXPECT_TRUE(registry.GetValueNames().empty());
  EXPECT_TRUE(registry.GetKeyNames().empty());
}

TEST_F(RegistryTest, DeleteKeyAnswersFalseForMissingKeysAndRoots) {
  CreateKey("\\Keep");
  TRegistry registry;
  EXPECT_FALSE(registry.DeleteKey("\\Missing"));
  EXPECT_FALSE(registry.DeleteKey("\\Keep\\Missing"));
  // Both "\" and, with no key open, "" mean the root, which cannot be deleted.
  EXPECT_FALSE(registry.DeleteKey("\\"));
  EXPECT_FALSE(registry.DeleteKey(""));
  EXPECT_TRUE(registry.KeyExists("\\Keep"));
}

TEST_F(RegistryTest, WritingToAKeyDeletedMeanwhileRaises) {
  TRegistry writer;
  ASSERT_TRUE(writer.OpenKey("\\Software\\Gone", true));
  TRegistry other;
  ASSERT_TRUE(other.DeleteKey("\\Software\\Gone"));
  // The writer still holds the key that the other object deleted. Asking for a value simply
  // answers false, but a write has to raise, since its data would otherwise be lost silently. It
  // must not bring the key back either, as the last check confirms.
  EXPECT_FALSE(writer.ValueExists("x"));
  EXPECT_THROW(writer.WriteString("x", "y"), ERegistryException);
  EXPECT_FALSE(other.KeyExists("\\Software\\Gone"));
}

TEST_F(RegistryTest, ListsAreSortedWithoutRegardToCase) {
  for (const char* name : {"beta", "Alpha", "GAMMA"}) {
    CreateKey(std::string("\\List\\") + name);
    WriteValue("\\List", name, name);
  }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\List", false));
  // Plain byte order would give Alpha, GAMMA, beta, because capitals come before small letters; so
  // this order shows that case is ignored.
  const std::vector<std::string> expected{"Alpha", "beta", "GAMMA"};
  EXPECT_EQ(registry.GetKeyNames(), expected);
  EXPECT_EQ(registry.GetValueNames(), expected);
}

TEST_F(RegistryTest, TheTwoRootsAreSeparate) {
  WriteValue("\\CLSID\\{A}", "", "classes", RootKey::ClassesRoot);
  WriteValue("\\CLSID\\{A}", "", "user", RootKey::CurrentUser);
  EXPECT_EQ(ReadValue("\\CLSID\\{A}", "", RootKey::ClassesRoot), "classes");
  EXPECT_EQ(ReadValue("\\CLSID\\{A}", "", RootKey::CurrentUser), "user");

  TRegistry registry;
  registry.SetRootKey(RootKey::ClassesRoot);
  ASSERT_TRUE(registry.DeleteKey("\\CLSID"));
  EXPECT_EQ(ReadValue("\\CLSID\\{A}", "", RootKey::CurrentUser), "user");

  // Changing the root closes the open key.
  registry.SetRootKey(RootKey::CurrentUser);
  ASSERT_TRUE(registry.OpenKey("\\CLSID", false));
  registry.SetRootKey(RootKey::ClassesRoot);
  EXPECT_EQ(registry.GetRootKey(), RootKey::ClassesRoot);
  EXPECT_EQ(registry.CurrentPath(), "");
  // The relative name is now looked up under ClassesRoot, where CLSID was deleted above, although
  // CurrentUser still has it.
  EXPECT_FALSE(registry.KeyExists("CLSID"));
}

TEST_F(RegistryTest, ValuesAndNamesAreStoredVerbatim) {
  // The texts would be damaged by pasting them into a statement, by treating them as a format, by
  // assuming UTF-8 or by stopping at a zero byte. The explicit length 10 counts "nul", the zero
  // byte and "inside"; without it the string would end after three characters. The last entry is 1
  // MiB long.
  const std::vector<std::string> texts{
      "",
      "it's \"quoted\"",
      "'); DROP TABLE keys; --",
      "x' OR '1'='1",
      "C:\\Books\\My Book.exe",
      "line one\nline two\r\n\ttab",
      std::string("nul\0inside", 10),
      "\xB6\xFF\x80 8-bit bytes",
      "%s %n %d",
      std::string(1 << 20, 'z'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    WriteValue("\\Verbatim", "v", text);
    EXPECT_EQ(ReadValue("\\Verbatim", "v"), text);
    // Some texts are tested as data but not as names: an empty one would mean the default value or
    // the parent key, a backslash would split a key path into levels, and the 1 MiB one is left
    // out for its size.
    if (text.empty() || text.find('\\') != std::string::npos || text.size() > 1000) continue;
    // The same text as a value name and as a key name.
    WriteValue("\\Verbatim", text, "named");
    EXPECT_EQ(ReadValue("\\Verbatim", text), "named");
    CreateKey("\\Verbatim\\" + text);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Verbatim\\" + text, false));
    EXPECT_EQ(registry.CurrentPath(), "Verbatim\\" + text);
  }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Verbatim", false));
  EXPECT_TRUE(registry.ValueExists("v"));
}

}  // namespace
