// The About dialog, the logo link, printing and the browser hooks.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <thread>

#include "ReaderFixture.h"
#include "testsupport/TempDir.h"

namespace readertest {
namespace {

using platform::browser::kFalse;
using platform::browser::kOk;

// Settings lines go in as lines and the rest is what the dialog must show: text is the whole memo,
// caption comes from BL8 and button from key 5 of [search].
struct AboutCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> text;
  std::string caption;
  std::string button;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const AboutCase& c, std::ostream* out) { *out << c.name; }

class AboutTest : public ReaderTest, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutTest, ShowsTheBookInformationModally) {
  const AboutCase& c = GetParam();
  // The case lines follow directly after [cSettings], so a case has to open its own section before
  // its first key.
  std::vector<std::string> lines{"[cSettings]", "DATA=000000011"};
  lines.insert(lines.end(), c.lines.begin(), c.lines.end());
  LoadBook({{"XSE1.MOXE", Settings(lines)}});
  auto& form = CreateReader();
  auto& about = CreateAbout();
  ASSERT_FALSE(about.Visible());
  bool shownModally = false;
  std::vector<std::string> text;
  // The click on button 8 does not return while the modal dialog is open, so the dialog has to be
  // read and closed from the idle handler. It captures locals by reference and serves both clicks
  // of the test.
  Backend().SetIdleHandler([&] {
    if (!about.Visible()) return false;
    shownModally = about.Modal();
    // Each showing assigns the memo lines afresh. Had the second showing appended to the first,
    // text would hold the lines twice and the last comparison would fail.
    text = about.aboutms->Lines();
    about.Button1->Click();
    return true;
  });
  form.SpeedButton(8)->Click();
  EXPECT_TRUE(shownModally);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(about.Caption(), c.caption);
  EXPECT_EQ(about.Button1->Caption(), c.button);
  EXPECT_FALSE(about.Visible());
  EXPECT_TRUE(Boxes().empty());

  // Shown again, it is filled anew, not added to.
  form.SpeedButton(8)->Click();
  EXPECT_EQ(text, c.text);
}

// The memo starts with an empty line, and each field present adds its value and another empty
// line: three fields give 1 + 3 * 2 = 7 lines, six give 13. Values are trimmed (" Stars " becomes
// "Stars"). A missing title falls back to the default name, while the other missing fields add
// nothing, and without BL8 the dialog caption is empty.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, AboutTest,
    ::testing::Values(
        AboutCase{"TitleNumberAndAbout",
                  {"[cInfo]", "title= Stars ", "enumber=7", "about=All about stars.", "[cTool]", "BL8=About"},
                  {"", "Stars", "", "7", "", "All about stars.", ""},
                  "About",
                  "Close"},
        AboutCase{"NoInformation", {}, {"", "Quillbook1.0", ""}, "", "Close"},
        AboutCase{"EveryField",
                  {"[cInfo]", "title=T", "enumber=N", "author=A", "web=W", "email=E", "about=B", "[cTool]",
                   "BL8=Info", "[search]", "5=Shut"},
                  {"", "T", "", "N", "", "A", "", "W", "", "E", "", "B", ""},
                  "Info",
                  "Shut"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReaderTest, PrintPrintsThePageWithBlankMargins) {
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=0000001", "home=index.htm"})}, {"INDEX.HTM", "home"}});
  auto& form = CreateReader();
  // Lets the home page finish loading, so that there is a document to print.
  Settle();
  form.SpeedButton(7)->Click();
  ASSERT_EQ(View().PrintJobs().size(), 1u);
  // Header and footer are each one blank, which is not the same as an empty string.
  EXPECT_EQ(View().PrintJobs()[0].header, " ");
  EXPECT_EQ(View().PrintJobs()[0].footer, " ");
  EXPECT_TRUE(Boxes().empty());
}

struct MenuCase {
  const char* name;
  std::string feature;
  platform::browser::HResult result;
};

void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

// Runs each feature string through a new reader and asks the browser hook for its answer: kOk
// suppresses the menu, kFalse leaves it to the browser.
class ContextMenuTest : public ReaderTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ContextMenuTest, OnlyPositionElevenOneSuppressesTheMenu) {
  const MenuCase& c = GetParam();
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + c.feature})}});
  CreateReader();
  // Two requests with different values must get the same answer, since only the feature string
  // decides.
  EXPECT_EQ(View().ContextMenu({0, 10, 20}), c.result);
  EXPECT_EQ(View().ContextMenu({4, 0, 0}), c.result);
}

// Only the character '1' counts: '2' in the same place leaves the menu alone. "0000000000" has ten
// characters, so position eleven does not exist and is treated as not set.
INSTANTIATE_TEST_SUITE_P(Dialogs, ContextMenuTest,
                         ::testing::Values(MenuCase{"One", "00000000001", kOk}, MenuCase{"Zero", "00000000000", kFalse},
                                           MenuCase{"Two", "00000000002", kFalse},
                                           MenuCase{"Unset", "0000000000", kFalse}),
                         [](const auto& info) { return info.param.name; });

// The two control flags are separate so that a case can make them disagree, which shows which of
// them the hook reads.
struct KeyCase {
  const char* name;
  bool controlHeld;      // as the window system reports it for the message
  bool messageControl;   // what the key message itself says
  unsigned key;
  platform::browser::HResult result;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class AcceleratorTest : public ReaderTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AcceleratorTest, ControlKeyShortcutsAreSwallowed) {
  const KeyCase& c = GetParam();
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=1"})}});
  CreateReader();
  // The key state has to be set before the key is pressed, because the hook asks for it while
  // handling the message.
  Backend().SetControlKeyDown(c.controlHeld);
  EXPECT_EQ(View().PressKey({c.key, c.messageControl}), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, AcceleratorTest,
    ::testing::Values(KeyCase{"ControlP", true, true, 'p', kOk}, KeyCase{"ControlF", true, true, 'f', kOk},
                      KeyCase{"PlainP", false, false, 'p', kFalse}, KeyCase{"PlainArrow", false, false, 0xFF54, kFalse},
                      // Only the key state counts, not the message.
                      KeyCase{"StateDownOnly", true, false, 'n', kOk},
                      KeyCase{"MessageOnly", false, true, 'n', kFalse}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReaderTest, CompletedDocumentTakesTheFocus) {
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=1", "home=index.htm"})}, {"INDEX.HTM", "home"}});
  CreateReader();
  // Shown before its page came: nothing to focus yet.
  EXPECT_FALSE(View().DocumentFocused());
  // In protocol mode the page is still loading when the reader has been created; the focus moves
  // once the document is complete.
  Settle();
  EXPECT_TRUE(View().DocumentFocused());
}

TEST_F(ReaderTest, FolderModePageIsFocusedWhenTheWindowIsShown) {
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=000000000000000001", "home=index.htm"})},
            {"INDEX.HTM", "home"}});
  // No Settle() here: with '1' at position 18 the start itself waits for the page, so the document
  // is complete by the time the window is shown.
  auto& form = CreateReader();
  EXPECT_TRUE(form.Visible());
  EXPECT_TRUE(View().DocumentFocused());
}

struct LogoCase {
  const char* name;
  bool withLink;
};

void PrintTo(const LogoCase& c, std::ostream* out) { *out << c.name; }

class LogoLinkTest : public ReaderTest, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(LogoLinkTest, ClickOpensTheLinkThroughTheShell) {
  const LogoCase& c = GetParam();
  // A program as the link: what it leaves shows that the shell opened it.
  const std::string marker = m_dir / "opened";
#if defined(_WIN32)
  const std::string program = m_dir / "open-link.cmd";
  // The marker path is quoted in the script, so a temporary folder with blanks in its name still
  // gives one file name.
  testsupport::WriteFile(program, "@echo opened> \"" + marker + "\"\r\n");
#else
  const std::string program = m_dir / "open-link.sh";
  testsupport::WriteFile(program, "#!/bin/sh\necho opened > '" + marker + "'\n");
  ::chmod(program.c_str(), 0700);
#endif
  LoadBook({{"XSE1.MOXE",
             Settings({"[cSettings]", "DATA=1", "[cTool]", "logoURL=" + std::string(c.withLink ? program : "")})}});
  auto& form = CreateReader();
  form.Image1->Click();
  EXPECT_TRUE(Boxes().empty());
  // With a link, ten seconds is only the upper limit, as the loop ends once the marker exists.
  // Without one the full second is waited, because absence can only be shown by giving a wrongly
  // started program time to write.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.withLink ? 10 : 1);
  // The script runs in a process of its own and may finish after Click() has returned, so the
  // marker is polled for.
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(std::filesystem::exists(marker), c.withLink);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LogoLinkTest,
                         ::testing::Values(LogoCase{"Link", true}, LogoCase{"EmptyLink", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace readertest
