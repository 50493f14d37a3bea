// The bookmark kept in the key store, and the close sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "ReaderFixture.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/system/Folders.h"
#include "platform/registry/Registry.h"
#include "platform/system/CodePage.h"
#include "reader/BookmarkKey.h"
#include "reader/ReaderState.h"
#include "testsupport/TempDir.h"

namespace readertest {
namespace {

using platform::registry::RootKey;
using platform::registry::TRegistry;
using platform::system::WideToAnsi;

// The leading backslash starts the path at the root key, here the current user's.
const std::string kReaderKey = "\\Software\\Quillbook1.0";

// The bookmark value of a key below the reader's key; nothing when the key
// does not exist.
std::optional<std::string> StoredBookmark(const std::string& bookKey) {
  // Opened without creating, so that looking for a key cannot bring it into being and spoil a
  // later check that it is absent.
  TRegistry registry;
  registry.SetRootKey(RootKey::CurrentUser);
  if (!registry.OpenKey(kReaderKey + "\\" + bookKey, false)) return std::nullopt;
  return registry.ReadString("bookmark");
}

void StoreBookmark(const std::string& bookKey, const std::string& value) {
  TRegistry registry;
  registry.SetRootKey(RootKey::CurrentUser);
  // Created when missing, since tests store a bookmark before any reader has run. A failed ASSERT
  // leaves only this helper, not the test.
  ASSERT_TRUE(registry.OpenKey(kReaderKey + "\\" + bookKey, true));
  registry.WriteString("bookmark", value);
}

// A missing key and a key without subkeys both give an empty list.
std::vector<std::string> KeyNames(const std::string& key) {
  TRegistry registry;
  registry.SetRootKey(RootKey::CurrentUser);
  if (!registry.OpenKey(key, false)) return {};
  return registry.GetKeyNames();
}

// Each test its own key store, whatever the runner gives the process.
class BookmarkTest : public ReaderTest {
 protected:
  // m_dir belongs to the base class, so it exists by the time this member is built. The variable
  // has to be set before the reader first opens the store.
  testsupport::ScopedEnv m_store{"QUILLBOOK_REGISTRY", m_dir / "registry.sqlite3"};

  // Builds a book of three pages whose bodies, "page 0" to "page 2", tell a test where the reader
  // stands. The extra lines follow directly after those of [cSettings], so they need to begin with
  // a section header of their own.
  void LoadPages(const std::vector<std::string>& extra, const std::string& feature = "00000000000000000001") {
    std::vector<std::string> lines{"[cSettings]", "DATA=" + feature, "home=p0.htm"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    LoadBook({{"XSE1.MOXE", Settings(lines)},
              {"XSE2.MOXE", "p0.htm\r\np1.htm\r\np2.htm"},
              {"P0.HTM", "page 0"},
              {"P1.HTM", "page 1"},
              {"P2.HTM", "page 2"}});
  }
};

struct KeyCase {
  const char* name;
  std::vector<std::string> info;
  std::string bookKey;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class BookmarkKeyTest : public BookmarkTest, public ::testing::WithParamInterface<KeyCase> {};

// Two clicks on button 2 lead from page 0 to page 2. The saved address has p2.htm in small
// letters, as the page list spells it, although the book stores the page as P2.HTM.
TEST_P(BookmarkKeyTest, ClosingSavesTheLocationUnderTheBooksOwnKey) {
  const KeyCase& c = GetParam();
  std::vector<std::string> lines{"[cEve]", "bookmark=1", "[cInfo]"};
  lines.insert(lines.end(), c.info.begin(), c.info.end());
  LoadPages(lines);
  auto& form = CreateReader();
  Settle();
  form.SpeedButton(2)->Click();
  Settle();
  form.SpeedButton(2)->Click();
  Settle();
  ASSERT_EQ(View().DocumentBody(), "page 2");
  form.Close();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(StoredBookmark(c.bookKey), std::optional<std::string>("http://quillbook/p2.htm"));
  // Exactly one key below the reader's, and nothing beside the reader's.
  EXPECT_EQ(KeyNames(kReaderKey), std::vector<std::string>{c.bookKey});
#if defined(_WIN32)
  // The class registration of start-up lives below the user's keys there.
  EXPECT_EQ(KeyNames("\\Software"), (std::vector<std::string>{"Classes", "Quillbook1.0"}));
#else
  EXPECT_EQ(KeyNames("\\Software"), std::vector<std::string>{"Quillbook1.0"});
#endif
  EXPECT_EQ(KeyNames("\\"), std::vector<std::string>{"Software"});
}

// The key is the trimmed title followed directly by the number. Backslashes become slashes: title
// ..\..\Other with number \7 gives the single key ../../Other/7 instead of a path that climbs out.
// Without a title the key is Quillbook1.0.
INSTANTIATE_TEST_SUITE_P(
    Bookmark, BookmarkKeyTest,
    ::testing::Values(KeyCase{"TitleAndNumber", {"title=Stars", "enumber=12"}, "Stars12"},
                      KeyCase{"TrimmedTitle", {"title=  Stars \t"}, "Stars"},
                      KeyCase{"DefaultTitle", {}, "Quillbook1.0"},
                      // A book's text never opens a further level, nor the root.
                      KeyCase{"SeparatorsInTitle", {"title=..\\..\\Other", "enumber=\\7"}, "../../Other/7"},
                      KeyCase{"LeadingSeparator", {"title=\\Software\\Victim"}, "/Software/Victim"}),
    [](const auto& info) { return info.param.name; });

struct SwitchCase {
  const char* name;
  std::string bookmarkLine;
  std::string startBody;
  std::string valueAfterClose;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class BookmarkSwitchTest : public BookmarkTest, public ::testing::WithParamInterface<SwitchCase> {};

// The stored value spells P2.HTM in capitals, so an untouched value can be told from one the
// reader wrote. With the switch on, the reader starts on page 2 and closing replaces the value
// with p1.htm; with it off, it starts on page 0 and the value stays.
TEST_P(BookmarkSwitchTest, ReadsAtStartAndWritesAtCloseOnlyWhenOn) {
  const SwitchCase& c = GetParam();
  StoreBookmark("Stars12", "http://quillbook/P2.HTM");
  LoadPages({"[cEve]", c.bookmarkLine, "[cInfo]", "title=Stars", "enumber=12"});
  auto& form = CreateReader();
  Settle();
  EXPECT_EQ(View().DocumentBody(), c.startBody);
  // Opening at the bookmark does not move the place in the page list.
  EXPECT_EQ(Unit1::ReaderState().listPosition, 0);
  form.NavigateToEntry("p1.htm");
  Settle();
  form.Close();
  EXPECT_EQ(StoredBookmark("Stars12"), std::optional<std::string>(c.valueAfterClose));
}

INSTANTIATE_TEST_SUITE_P(
    Bookmark, BookmarkSwitchTest,
    ::testing::Values(SwitchCase{"On", "bookmark=1", "page 2", "http://quillbook/p1.htm"},
                      SwitchCase{"Off", "bookmark=0", "page 0", "http://quillbook/P2.HTM"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BookmarkTest, FolderModeBookmarkOpensTheSamePageInTheNextRunsFolder) {
  // Folder mode and list mode.
  LoadPages({"[cEve]", "bookmark=1", "[cInfo]", "title=Stars"}, "00000000000000000101");
  auto& form = CreateReader();
  Settle();
  const std::string folder = WideToAnsi(Unit1::ReaderState().pageUrlPrefix);
  form.SpeedButton(2)->Click();
  Settle();
  ASSERT_EQ(View().DocumentBody(), "page 1");
  // The close handler alone: the application goes on for the next run.
  platform::ui::TCloseAction action = platform::ui::TCloseAction::caHide;
  form.FormClose(&form, action);
  const std::optional<std::string> stored = StoredBookmark("Stars");
  // Must stop the test here, as the value is dereferenced from now on.
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find(folder + "p1.htm"), std::string::npos) << *stored;
  DestroyReader();
  // The stored address now points into a folder that no longer exists, which is what the next run
  // has to cope with.
  EXPECT_FALSE(std::filesystem::exists(folder));

  // The stored value keeps its form: the full address, here with a fragment.
  StoreBookmark("Stars", *stored + "#part");
  // Together with the second CreateReader this plays the next run within the same process.
  Unit1::FinalizeModule();
  CreateReader();
  Settle();
  const std::string next = WideToAnsi(Unit1::ReaderState().pageUrlPrefix);
  // Without a different folder the checks below would pass even if the old address were opened
  // unchanged.
  EXPECT_NE(next, folder);
  EXPECT_EQ(View().DocumentBody(), "page 1");
  // The old folder is replaced by the new one, while page and fragment are kept.
  EXPECT_EQ(WideToAnsi(View().LocationURL()), platform::browser::UrlFromText(next + "p1.htm#part"));
  EXPECT_EQ(StoredBookmark("Stars"), *stored + "#part");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BookmarkTest, AFolderModeBookmarkOutsideAGoneFolderOpensAsItStands) {
  LoadPages({"[cEve]", "bookmark=1", "[cInfo]", "title=Stars"}, "00000000000000000101");
  // Each address resembles a page of a former run in some way but must not be redirected into the
  // new folder.
  const struct {
    const char* what;
    std::string stored;
  } kCases[] = {
      {"a page of the network", "http://example.org/p1.htm"},
      {"a file outside the temporary folder", "file:///nonexistent-root/TMP1-2/p1.htm"},
      {"a folder of the temporary folder not made by the reader",
       "file://" + platform::system::TempFolderPath() + "OTHER1-2/p1.htm"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Stored before CreateReader, because the bookmark is read at start-up.
    StoreBookmark("Stars", c.stored);
    Unit1::FinalizeModule();
    CreateReader();
    Settle();
    EXPECT_EQ(WideToAnsi(View().LocationURL()), c.stored);
    DestroyReader();
  }
}

TEST_F(BookmarkTest, NoStoredBookmarkOpensTheHomePage) {
  LoadPages({"[cEve]", "bookmark=1", "[cInfo]", "title=Stars"});
  CreateReader();
  Settle();
  EXPECT_EQ(View().DocumentBody(), "page 0");
  EXPECT_TRUE(Unit1::ReaderState().storedBookmark.empty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BookmarkTest, CloseMessageComesAfterTheSaveWithTheSlideshowStopped) {
  LoadPages({"[cNav]", "interval=1", "[cEve]", "bookmark=1", "close=Good night", "[cInfo]", "title=Stars"},
            "000000000000000000010000001");
  auto& form = CreateReader();
  Settle();
  // One second of the backend's clock is one tick at interval=1, which turns page 0 to page 1.
  Backend().Advance(1000);
  ASSERT_EQ(View().DocumentBody(), "page 1");
  // Both start with values the checks below reject, so the test also fails if the box is never
  // shown.
  std::optional<std::string> savedWhenShown;
  bool timerWhenShown = true;
  // The state is captured while the box is open; after Close has returned it would no longer show
  // whether the save came before the message.
  Backend().SetMessageBoxAnswer([&](const platform::ui::TMessageBoxRequest&) {
    savedWhenShown = StoredBookmark("Stars");
    timerWhenShown = form.Timer1->Enabled();
    // The user takes a while: no tick may navigate meanwhile.
    Backend().Advance(5000);
    return platform::ui::TMsgResult::Ok;
  });
  form.Close();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Good night");
  EXPECT_EQ(Boxes()[0].Caption, "Stars");
  EXPECT_EQ(Boxes()[0].Buttons, platform::ui::TMsgButtons::Ok);
  EXPECT_EQ(savedWhenShown, std::optional<std::string>("http://quillbook/p1.htm"));
  EXPECT_FALSE(timerWhenShown);
  EXPECT_EQ(View().DocumentBody(), "page 1");
}

// Crosses the two ways to close with a message and without one.
struct CloseCase {
  const char* name;
  std::string closeMessage;
  bool viaExitButton;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseTest : public BookmarkTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ExitButtonAndCloseBoxRunTheSameSequence) {
  const CloseCase& c = GetParam();
  LoadPages({"[cEve]", "close=" + c.closeMessage}, "111111111");
  auto& form = CreateReader();
  Settle();
  if (c.viaExitButton) {
    form.SpeedButton(9)->Click();
  } else {
    form.Close();
  }
  EXPECT_TRUE(m_app->Terminated());
  // An empty close= line must give no box at all, not an empty one.
  ASSERT_EQ(Boxes().size(), c.closeMessage.empty() ? 0u : 1u);
  if (!c.closeMessage.empty()) {
    EXPECT_EQ(Boxes()[0].Text, c.closeMessage);
  }
  // The switch is off: nothing is written.
  EXPECT_TRUE(KeyNames(kReaderKey).empty());
}

INSTANTIATE_TEST_SUITE_P(Bookmark, CloseTest,
                         ::testing::Values(CloseCase{"ExitWithMessage", "Bye", true},
                                           CloseCase{"CloseBoxWithMessage", "Bye", false},
                                           CloseCase{"ExitWithoutMessage", "", true},
                                           CloseCase{"CloseBoxWithoutMessage", "", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(BookmarkTest, UnusableKeyStoreIsReportedAndTheWindowStillCloses) {
#if defined(_WIN32)
  GTEST_SKIP() << "the key store is made unusable through its file, and the Windows registry has none";
#endif
  // A plain file stands where the store's folder should be, so the store can be neither opened nor
  // created.
  testsupport::WriteFile(m_dir / "not-a-folder", "x");
  // Replaces the path the fixture set, and has to come before CreateReader.
  testsupport::ScopedEnv broken("QUILLBOOK_REGISTRY", m_dir / "not-a-folder/registry.sqlite3");
  LoadPages({"[cEve]", "bookmark=1", "close=Bye", "[cInfo]", "title=Stars"});
  auto& form = CreateReader();
  Settle();
  // Start-up reads no bookmark and says nothing.
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(View().DocumentBody(), "page 0");
  form.Close();
  // The save fails first and is reported, then the close message still follows; neither may keep
  // the application from ending.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].Kind, platform::ui::TMsgKind::Error);
  EXPECT_NE(Boxes()[0].Text.find("not-a-folder"), std::string::npos) << Boxes()[0].Text;
  EXPECT_EQ(Boxes()[1].Text, "Bye");
  EXPECT_TRUE(m_app->Terminated());
}

// The two bytes of the accented letter, the space and the slash pass unchanged, and nothing is put
// between title and number. Two empty parts give an empty name, so the default title has to be
// filled in before this call.
TEST(BookmarkKeyName, KeepsEveryOtherCharacter) {
  EXPECT_EQ(Unit1::BookmarkKeyName("A \xC3\xA9/b", "-1"), "A \xC3\xA9/b-1");
  EXPECT_EQ(Unit1::BookmarkKeyName("", ""), "");
}

}  // namespace
}  // namespace readertest
