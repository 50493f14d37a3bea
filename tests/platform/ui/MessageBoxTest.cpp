/*
 * Checks the text, caption, icon and buttons of message boxes without opening a window: the
 * headless back end records each request and answers with the default button unless a test has set
 * an answer. An exception from a handler is caught by the application and shown in one box under
 * its title, with a full stop added where the rule asks for one. The last-resort box has its own
 * caption and text.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "HeadlessApp.h"
#include "platform/system/Exception.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"

namespace {

// The module is named by its file, which on Windows has an extension.
#if defined(_WIN32)
const std::string kProgramSuffix = "\\.exe";
#else
const std::string kProgramSuffix;
#endif

using namespace platform::ui;

class Window : public TForm {
 public:
  Window() { button = Add<TButton>(); }
  TButton* button;
};

struct ErrorTextCase {
  const char* name;
  std::string message;
  std::string shown;
};

class ErrorBox : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorBox, HandlerErrorIsShownWithTitleAndErrorIconAndTheLoopGoesOn) {
  uitest::HeadlessApp h;
  h.app.SetTitle("My Book");
  auto* w = h.app.CreateForm<Window>();
  bool restRan = false;
  int clicks = 0;
  w->button->OnClick = [&](TObject*) {
    // The first click throws and the second runs to the end, which shows that an error costs only
    // the rest of its own handler call.
    if (++clicks == 1) {
      throw platform::system::Exception(GetParam().message);
    }
    restRan = true;
  };
  w->button->Click();
  ASSERT_EQ(h.backend->MessageBoxes().size(), 1u);
  const TMessageBoxRequest& box = h.backend->MessageBoxes()[0];
  EXPECT_EQ(box.Text, GetParam().shown);
  EXPECT_EQ(box.Caption, "My Book");
  EXPECT_EQ(box.Kind, TMsgKind::Error);
  EXPECT_EQ(box.Buttons, TMsgButtons::Ok);
  EXPECT_FALSE(restRan);
  w->button->Click();
  EXPECT_TRUE(restRan) << "the next event runs normally";
}

// The stop is added when the last character sorts after '.', which is 0x2E: '/' is 0x2F and digits
// and letters lie higher, while '!' (0x21), the quote (0x27) and '-' (0x2D) lie below. The
// comparison has to be unsigned, since 0xE9 as a signed char is negative and would count as lower.
INSTANTIATE_TEST_SUITE_P(
    Dispatcher, ErrorBox,
    testing::Values(ErrorTextCase{"Letter", "x", "x."}, ErrorTextCase{"FullStop", "x.", "x."},
                    ErrorTextCase{"Bang", "x!", "x!"},
                    // '-' sorts before '.', '/' and digits after it.
                    ErrorTextCase{"Hyphen", "a-", "a-"}, ErrorTextCase{"Slash", "a/", "a/."},
                    ErrorTextCase{"Digit", "code 5", "code 5."},
                    ErrorTextCase{"Quote", "bad 'abc'", "bad 'abc'"},
                    ErrorTextCase{"SettingsError", "'abc' is not a valid integer value", "'abc' is not a valid integer value."},
                    // A high byte of the code page sorts after '.' too.
                    ErrorTextCase{"HighByte", "caf\xE9", "caf\xE9."}, ErrorTextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBoxText, CaptionIsTheTitleOfThatMoment) {
  uitest::HeadlessApp h;
  // Before anything names the application, its title is the program's.
  h.app.ShowException(std::runtime_error("early"));
  ASSERT_EQ(h.backend->MessageBoxes().size(), 1u);
  EXPECT_EQ(h.backend->MessageBoxes()[0].Caption, "test_platform_ui");
  // Drops the first box, so that index 0 below is the one raised by the click.
  h.backend->ClearMessageBoxes();
  auto* w = h.app.CreateForm<Window>();
  w->button->OnClick = [&](TObject*) {
    // The title changes after the event has begun, so the caption must be read when the box is
    // shown.
    h.app.SetTitle("Later");
    throw std::runtime_error("boom");
  };
  w->button->Click();
  ASSERT_EQ(h.backend->MessageBoxes().size(), 1u);
  EXPECT_EQ(h.backend->MessageBoxes()[0].Caption, "Later");
}

TEST(ErrorBoxText, CreationErrorSkipsTheRestButTheFormStillOpens) {
  class Failing : public TForm {
   public:
    Failing() {
      SetVisible(true);
      // The handler is only stored here and runs later, inside CreateForm. The throw therefore
      // meets a fully built form that can still be shown; thrown from the constructor itself, it
      // would leave no form at all.
      OnCreate = [this](TObject*) {
        SetCaption("half");
        throw platform::ui::EInvalidGraphic();
        SetCaption("never");
      };
    }
  };
  uitest::HeadlessApp h;
  auto* f = h.app.CreateForm<Failing>();
  // What ran before the throw stays in effect; only the later caption is lost.
  EXPECT_EQ(f->Caption(), "half");
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(h.app.MainForm(), f);
  ASSERT_EQ(h.backend->MessageBoxes().size(), 1u);
  EXPECT_EQ(h.backend->MessageBoxes()[0].Text, "Bitmap image is not valid.");
}

struct FlagsCase {
  const char* name;
  unsigned flags;
  TMsgKind kind;
  TMsgButtons buttons;
  TMsgResult defaultAnswer;
  // The ID code MessageBox returns when no answer is set. It names the same button as
  // defaultAnswer, which is what the recorded request holds.
  int unansweredResult;
};

class MessageBoxFlags : public testing::TestWithParam<FlagsCase> {};

TEST_P(MessageBoxFlags, AreRecordedAndTheDefaultAnswers) {
  uitest::HeadlessApp h;
  const auto& c = GetParam();
  EXPECT_EQ(h.app.MessageBox("text", "caption", c.flags), c.unansweredResult);
  ASSERT_EQ(h.backend->MessageBoxes().size(), 1u);
  const auto& box = h.backend->MessageBoxes()[0];
  EXPECT_EQ(box.Caption, "caption");
  EXPECT_EQ(box.Text, "text");
  EXPECT_EQ(box.Kind, c.kind);
  EXPECT_EQ(box.Buttons, c.buttons);
  EXPECT_EQ(box.Default, c.defaultAnswer);
}

// MB_DEFBUTTON2 makes the second button the default. In a box with Yes and No that is No, so the
// unanswered box returns IDNO; without the flag it returns IDYES.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxFlags,
    testing::Values(FlagsCase{"InformationOk", MB_OK | MB_ICONINFORMATION, TMsgKind::Information, TMsgButtons::Ok,
                              TMsgResult::Ok, IDOK},
                    FlagsCase{"ErrorOk", MB_OK | MB_ICONERROR, TMsgKind::Error, TMsgButtons::Ok, TMsgResult::Ok, IDOK},
                    FlagsCase{"WarningYesNoDefaultNo", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, TMsgKind::Warning,
                              TMsgButtons::YesNo, TMsgResult::No, IDNO},
                    FlagsCase{"QuestionYesNo", MB_YESNO | MB_ICONQUESTION, TMsgKind::Question, TMsgButtons::YesNo,
                              TMsgResult::Yes, IDYES}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxes, TestAnswersAYesNoBox) {
  uitest::HeadlessApp h;
  // Goes against the default on purpose: the flags below make No the default, so IDYES can only
  // come from this function.
  h.backend->SetMessageBoxAnswer([](const TMessageBoxRequest&) { return TMsgResult::Yes; });
  EXPECT_EQ(h.app.MessageBox("sure?", "COM Server Warning", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), IDYES);
}

TEST(MessageBoxes, PlainMessageHasTheTitleAndOneOkButton) {
  uitest::HeadlessApp h;
  h.app.SetTitle("Book");
  h.app.ShowMessage("Hello");
  ASSERT_EQ(h.backend->MessageBoxes().size(), 1u);
  const auto& box = h.backend->MessageBoxes()[0];
  EXPECT_EQ(box.Caption, "Book");
  EXPECT_EQ(box.Text, "Hello");
  EXPECT_EQ(box.Kind, TMsgKind::Information);
  EXPECT_EQ(box.Buttons, TMsgButtons::Ok);
}

TEST(LastResort, NamesTypeModuleAddressThenMessage) {
  uitest::HeadlessApp h;
  // The last-resort box has a fixed caption, so this title must not appear in it.
  h.app.SetTitle("ignored");
  struct Case {
    // An exception_ptr keeps the full type of the error in a common table. Copying into a
    // std::exception would cut it down to the base and lose the type name the box has to show.
    std::exception_ptr error;
    std::string type;
    std::string message;
  };
  // The full stop rule holds here too: "Stream read error" gains one and "done." keeps its own.
  const Case cases[] = {
      {std::make_exception_ptr(platform::system::EReadError()), "EReadError", "Stream read error."},
      {std::make_exception_ptr(platform::system::EFOpenError("/x/book")), "EFOpenError", "Cannot open file /x/book."},
      {std::make_exception_ptr(std::runtime_error("done.")), "runtime_error", "done."},
  };
  for (const Case& c : cases) {
    h.backend->ClearMessageBoxes();
    try {
      // Catching by reference to the base lets ShowLastResortError find the real type behind it.
      std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
      h.app.ShowLastResortError(e);
    }
    ASSERT_EQ(h.backend->MessageBoxes().size(), 1u);
    const auto& box = h.backend->MessageBoxes()[0];
    EXPECT_EQ(box.Caption, "Application Error");
    EXPECT_EQ(box.Kind, TMsgKind::Error);
    // The address is not known beforehand, so only its form is checked: eight upper-case
    // hexadecimal digits. The type appears without its namespace. The suffix joins the pattern,
    // which is why its dot is escaped, and the group after the line break captures the message.
    const std::regex shape("Exception " + c.type + " in module test_platform_ui" + kProgramSuffix +
                           " at [0-9A-F]{8}\\.\n(.*)");
    std::smatch match;
    // Has to stop the test on failure, since match[1] is read next.
    ASSERT_TRUE(std::regex_match(box.Text, match, shape)) << box.Text;
    EXPECT_EQ(match[1].str(), c.message);
  }
}

}  // namespace
