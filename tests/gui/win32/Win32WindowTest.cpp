// The Win32 window framework under Wine on a display of the test's own
// with a window manager: the loop, timers and boxes, the reader's windows
// at the model's sizes and places, drawn glyphs and captions read back
// from the screen, and input typed and dragged through the system's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Screen.h"
#include "app/Program.h"
#include "archive/ArchiveWriter.h"
#include "archive/CloseRequest.h"
#include "archive/SimExe.h"
#include "platform/browser/headless/HeadlessViewFactory.h"
#include "platform/browser/wincontrol/ControlViewFactory.h"
#include "platform/ui/Button.h"
#include "platform/ui/Application.h"
#include "platform/ui/CloseSignals.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Panel.h"
#include "platform/urlmon/InternetSession.h"
#include "platform/ui/Timer.h"
#include "platform/ui/win32/Win32Backend.h"
#include "platform/ui/win32/Win32Peer.h"
#include "reader/TForm1.h"
#include "reader/TForm2.h"
#include "registrytest/PrivateRegistry.h"
#include "splash/TSplashScreen.h"
#include "testsupport/Bitmap.h"
#include "testsupport/TempDir.h"

// After the model's headers, as Win32Peer.h brings windows.h.
#include <commctrl.h>
#include <ole2.h>

#include "TestDocument.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::ui;
using platform::ui::win32::NativeHandle;
using platform::ui::win32::Win32Backend;
using win32test::CaptureScreen;
using win32test::SavePicture;

// The modal result the test sets when it gives up waiting.
constexpr int kGaveUp = 99;

Win32Backend& Backend() { return static_cast<Win32Backend&>(Application().GetBackend()); }

// Runs the loop until the condition holds or the time is up.
bool SpinUntil(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    Backend().WaitForMessages(10);
  }
  return done();
}

void Settle(double seconds = 0.3) {
  SpinUntil([] { return false; }, seconds);
}

TRect WindowRect(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return TRect{r.left, r.top, r.right, r.bottom};
}

// A child window's rectangle in its parent's client area.
TRect ChildRect(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return TRect{r.left, r.top, r.right, r.bottom};
}

TRect ScreenRectOf(HWND window) { return WindowRect(window); }

// The first window inside parent, at any depth, that matches; null if none.
HWND FindChildWindow(HWND parent, const std::function<bool(HWND window, const std::wstring& className)>& matches) {
  struct Search {
    const std::function<bool(HWND, const std::wstring&)>* matches;
    HWND found;
  } search{&matches, nullptr};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (!(*search->matches)(child, name)) return TRUE;
        search->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Types a key through the system's input, as a user would.
void TypeKey(WORD key) {
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = inputs[1].ki.wVk = key;
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
}

void MouseTo(int x, int y) {
  SetCursorPos(x, y);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
}

void MouseButton(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof input);
}

class Win32Window : public testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(std::make_unique<Win32Backend>());
    app->SetTitle("Win32 test");
  }
  void TearDown() override { app.reset(); }
  std::unique_ptr<TApplication> app;
};

// A window with a toolbar strip, like the reader's.
class FramedWindow : public TForm {
 public:
  FramedWindow(TBorderStyle border, int width, int height) {
    SetCaption("Frame test");
    SetBorderStyle(border);
    SetBorderIcons(TBorderIcons{true, true, border == TBorderStyle::bsSizeable});
    SetBounds(100, 80, width, height);
    strip = Add<TPanel>();
    strip->SetHeight(50);
    strip->SetAlign(TAlign::alTop);
    strip->SetColor(clNavy);
  }
  TPanel* strip;
};

// --- The loop.

// A message filter sees each message before it is dispatched, and one it
// takes never reaches its window; a filter may remove itself while it runs.
TEST_F(Win32Window, MessageFiltersSeeMessagesBeforeTheirWindows) {
  auto* form = app->CreateForm<FramedWindow>(TBorderStyle::bsSingle, 300, 200);
  auto* edit = form->Add<TEdit>();
  edit->SetBounds(10, 60, 200, 24);
  form->Show();
  HWND window = NativeHandle(*edit);
  const auto typed = [&] {
    wchar_t text[16] = {};
    GetWindowTextW(window, text, 16);
    return platform::ui::win32::Utf8(text);
  };
  std::vector<std::string> seen;
  const auto taking = Backend().AddMessageFilter([&](MSG& message) {
    if (message.hwnd != window || message.message != WM_CHAR) return false;
    seen.push_back("taking " + std::string(1, static_cast<char>(message.wParam)));
    return message.wParam == 'a';
  });
  platform::ui::win32::MessageFilterId once = 0;
  once = Backend().AddMessageFilter([&](MSG& message) {
    if (message.hwnd != window || message.message != WM_CHAR) return false;
    seen.push_back("once " + std::string(1, static_cast<char>(message.wParam)));
    Backend().RemoveMessageFilter(once);
    return false;
  });
  PostMessageW(window, WM_CHAR, 'a', 0);
  PostMessageW(window, WM_CHAR, 'b', 0);
  Settle(0.2);
  EXPECT_EQ(typed(), "b");
  EXPECT_EQ(seen, (std::vector<std::string>{"taking a", "taking b", "once b"}));
  Backend().RemoveMessageFilter(taking);
  PostMessageW(window, WM_CHAR, 'a', 0);
  Settle(0.2);
  EXPECT_EQ(typed(), "ba");
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Win32Window, WorkPostedFromAnotherThreadRunsOnTheLoopsThread) {
  const std::thread::id loopThread = std::this_thread::get_id();
  std::thread::id ranOn;
  bool ran = false;
  std::thread poster([&] { app->GetBackend().Post([&] { ranOn = std::this_thread::get_id(); ran = true; }); });
  poster.join();
  EXPECT_TRUE(SpinUntil([&] { return ran; }, 5));
  EXPECT_EQ(ranOn, loopThread);
}

TEST_F(Win32Window, WaitEndsAtATimerOrTheTimeOut) {
  // Nothing pending: the wait ends at its time-out with nothing handled.
  EXPECT_FALSE(Backend().WaitForMessages(50));
  int ticks = 0;
  TTimer timer;
  timer.SetInterval(20);
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetEnabled(true);
  // Without a time-out the wait lasts until the timer fires.
  while (ticks == 0) Backend().WaitForMessages(-1);
  EXPECT_EQ(ticks, 1);
  timer.SetEnabled(false);
}

TEST_F(Win32Window, HourglassIsTheCursorWhileSet) {
  app->SetCursor(TCursor::crHourGlass);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  app->SetCursor(TCursor::crDefault);
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
}

// --- Outer sizes.

struct FrameCase {
  const char* name;
  TBorderStyle border;
  bool resizes;
};

class OuterSize : public Win32Window, public testing::WithParamInterface<FrameCase> {};

TEST_P(OuterSize, IsTheFormsBoundsAndFrameTheSystems) {
  const FrameCase& c = GetParam();
  auto* form = app->CreateForm<FramedWindow>(c.border, 500, 300);
  form->Show();
  Settle();
  HWND window = NativeHandle(*form);
  ASSERT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(WindowRect(window), (TRect{100, 80, 600, 380}));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, form->ClientWidth());
  EXPECT_EQ(client.bottom, form->ClientHeight());
  EXPECT_EQ(ChildRect(NativeHandle(*form->strip)), (TRect{0, 0, form->ClientWidth(), 50}));
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_EQ((style & WS_THICKFRAME) != 0, c.resizes);
  EXPECT_EQ((style & WS_MAXIMIZEBOX) != 0, c.resizes);
  // Centred on the screen at the same outer size.
  form->CenterOnScreen();
  const TRect centred = WindowRect(window);
  EXPECT_EQ(centred.Width(), 500);
  EXPECT_EQ(centred.Left, (GetSystemMetrics(SM_CXSCREEN) - 500) / 2);
  EXPECT_EQ(centred.Top, (GetSystemMetrics(SM_CYSCREEN) - 300) / 2);
}

INSTANTIATE_TEST_SUITE_P(Win32Window, OuterSize,
                         testing::Values(FrameCase{"Single", TBorderStyle::bsSingle, false},
                                         FrameCase{"Sizeable", TBorderStyle::bsSizeable, true},
                                         FrameCase{"Dialog", TBorderStyle::bsDialog, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The About dialog.

class AboutDialogKey : public Win32Window, public testing::WithParamInterface<WORD> {};

TEST_P(AboutDialogKey, ClosesTheDialog) {
  auto* main = app->CreateForm<FramedWindow>(TBorderStyle::bsSingle, 700, 500);
  auto* about = app->CreateForm<Unit2::TForm2>();
  about->SetCaption("About");
  about->Button1->SetCaption("Close");
  about->aboutms->Add("A book title");
  main->Show();
  Settle();
  bool typed = false;
  bool forced = false;
  bool ownerDisabled = false;
  bool memoOnTop = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  TTimer* timer = main->Add<TTimer>();
  timer->SetInterval(50);
  timer->OnTimer = [&](TObject*) {
    HWND window = NativeHandle(*about);
    if (!typed && IsWindowVisible(window) && GetForegroundWindow() == window) {
      typed = true;
      ownerDisabled = !IsWindowEnabled(NativeHandle(*main));
      // The memo lies over the bevel above it, as a windowed control lies
      // over one drawn on the form.
      memoOnTop = ChildWindowFromPointEx(window, POINT{20, 12}, CWP_SKIPINVISIBLE) == NativeHandle(*about->aboutms);
      SavePicture(CaptureScreen(ScreenRectOf(window)), "win32-about.png");
      TypeKey(GetParam());
    } else if (std::chrono::steady_clock::now() > giveUp) {
      forced = true;
      about->SetModalResult(kGaveUp);
    }
  };
  timer->SetEnabled(true);
  about->ShowModal();
  timer->SetEnabled(false);
  EXPECT_TRUE(typed) << "the dialog never had the focus";
  EXPECT_FALSE(forced) << "the key did not close the dialog";
  EXPECT_TRUE(ownerDisabled) << "the reader window took input while the dialog was up";
  EXPECT_TRUE(memoOnTop) << "the bevel covers the memo";
  EXPECT_FALSE(IsWindowVisible(NativeHandle(*about)));
  EXPECT_TRUE(IsWindowEnabled(NativeHandle(*main)));
}

INSTANTIATE_TEST_SUITE_P(Win32Window, AboutDialogKey, testing::Values(WORD{VK_ESCAPE}, WORD{VK_RETURN}),
                         [](const auto& info) { return info.param == VK_ESCAPE ? "Escape" : "Return"; });

// Enter typed on a focused push button clicks that button; the form's
// default button takes Enter only from controls that are not buttons.
struct EnterCase {
  const char* name;
  bool focusDefault;
};

class EnterOnButton : public Win32Window, public testing::WithParamInterface<EnterCase> {};

TEST_P(EnterOnButton, ClicksTheFocusedButton) {
  auto* form = app->CreateForm<FramedWindow>(TBorderStyle::bsSingle, 400, 300);
  auto* defaultButton = form->Add<TButton>();
  defaultButton->SetCaption("OK");
  defaultButton->SetBounds(20, 100, 90, 26);
  defaultButton->SetDefault(true);
  auto* other = form->Add<TButton>();
  other->SetCaption("Other");
  other->SetBounds(130, 100, 90, 26);
  int defaultClicks = 0;
  int otherClicks = 0;
  defaultButton->OnClick = [&](TObject*) { ++defaultClicks; };
  other->OnClick = [&](TObject*) { ++otherClicks; };
  form->Show();
  Settle();
  HWND focused = NativeHandle(GetParam().focusDefault ? *defaultButton : *other);
  SetForegroundWindow(NativeHandle(*form));
  SetFocus(focused);
  ASSERT_TRUE(SpinUntil([&] { return GetFocus() == focused; }, 3));
  TypeKey(VK_RETURN);
  EXPECT_TRUE(SpinUntil([&] { return defaultClicks + otherClicks > 0; }, 3)) << "Enter clicked nothing";
  Settle(0.2);
  EXPECT_EQ(defaultClicks, GetParam().focusDefault ? 1 : 0);
  EXPECT_EQ(otherClicks, GetParam().focusDefault ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Win32Window, EnterOnButton,
                         testing::Values(EnterCase{"OtherButton", false}, EnterCase{"DefaultButton", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Message boxes.

struct BoxCase {
  const char* name;
  unsigned flags;
  WORD key;
  int answer;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class BoxAnswer : public Win32Window, public testing::WithParamInterface<BoxCase> {};

// The box of this thread with the caption, or null.
HWND FindBox(const wchar_t* caption) {
  HWND box = FindWindowW(L"#32770", caption);
  return box && GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() ? box : nullptr;
}

// Whether the box shows an icon: a static control holding one.
bool ShowsIcon(HWND box) {
  return FindChildWindow(box, [](HWND child, const std::wstring& className) {
           return _wcsicmp(className.c_str(), L"Static") == 0 && SendMessageW(child, STM_GETICON, 0, 0) != 0;
         }) != nullptr;
}

TEST_P(BoxAnswer, IsTheKeysButton) {
  const BoxCase& c = GetParam();
  auto* owner = app->CreateForm<FramedWindow>(TBorderStyle::bsSingle, 500, 300);
  owner->Show();
  Settle();
  int ticksWhileUp = 0;
  bool typed = false;
  bool icon = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  TTimer* timer = owner->Add<TTimer>();
  timer->SetInterval(50);
  timer->OnTimer = [&](TObject*) {
    HWND box = FindBox(L"Box test");
    if (!box) return;
    // Timers go on while the box is up; the key is typed after a few.
    if (++ticksWhileUp < 4 || typed) return;
    if (GetForegroundWindow() == box) {
      typed = true;
      icon = ShowsIcon(box);
      SavePicture(CaptureScreen(ScreenRectOf(box)), std::string("win32-box-") + c.name + ".png");
      TypeKey(c.key);
    } else if (std::chrono::steady_clock::now() > giveUp) {
      EndDialog(box, kGaveUp);
    }
  };
  timer->SetEnabled(true);
  const int answer = app->MessageBox("Something to say.", "Box test", c.flags);
  timer->SetEnabled(false);
  EXPECT_TRUE(typed) << "the box never had the focus";
  EXPECT_GE(ticksWhileUp, 4);
  EXPECT_TRUE(icon);
  EXPECT_EQ(answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Win32Window, BoxAnswer,
    testing::Values(BoxCase{"ErrorOk", MB_OK | MB_ICONERROR, VK_RETURN, IDOK},
                    BoxCase{"QuestionEnterIsYes", MB_YESNO | MB_ICONQUESTION, VK_RETURN, IDYES},
                    BoxCase{"WarningEnterIsTheSecondButton", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, VK_RETURN,
                            IDNO},
                    BoxCase{"QuestionN", MB_YESNO | MB_ICONQUESTION, 'N', IDNO}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The splash window.

class SplashWindow : public Win32Window {
 protected:
  void TearDown() override {
    Win32Window::TearDown();
    Splash::FinalizeModule();
    SimExe::ReleaseSelfImage();
  }
  testsupport::TempDir dir;
};

TEST_F(SplashWindow, IsShownOnTopWithoutFrameAndClosedByItsTimer) {
  archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
  writer.Add("XSEI.MOXE", "1");
  writer.Add("XSE0.MOXE", testsupport::MakeSolidBmp(40, 30, 0x3366CC));
  const std::string book = (dir.Path() / "book").string();
  testsupport::WriteFile(book, writer.Finish());
  auto* splash = app->CreateOwnedForm<Splash::TSplashScreen>([book] { SimExe::LoadSelfImageFrom(book); });
  // What the program body does with a new splash window.
  splash->SetWidth(splash->Image1->Picture().Width());
  splash->SetHeight(splash->Image1->Picture().Height());
  splash->CenterOnScreen();
  splash->Show();
  splash->BringToFront();
  splash->Repaint();
  HWND window = NativeHandle(*splash);
  ASSERT_TRUE(IsWindowVisible(window));
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(WindowRect(window), (TRect{(screenW - 40) / 2, (screenH - 30) / 2, (screenW + 40) / 2, (screenH + 30) / 2}));
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION, 0);
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_NE(exStyle & WS_EX_TOPMOST, 0) << "not on top";
  EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0) << "it would have a task bar button";
  Settle(0.3);
  const auto picture = CaptureScreen(WindowRect(window));
  SavePicture(picture, "win32-splash.png");
  // The picture's colour fills the window.
  EXPECT_EQ(picture.Count(picture.area, [](std::uint32_t p) { return p == 0x3366CC; }), 40 * 30);
  // The splash's own timer closes it and the loop destroys it.
  EXPECT_TRUE(SpinUntil([&] { return !app->HasForm(splash); }, 6));
  EXPECT_FALSE(IsWindow(window));
}

// --- The reader's window, the whole program run in this process.

// The real windows, but a box the reader shows is noted and takes its
// default answer: the reader of these tests shows none.
class NoBoxBackend : public Win32Backend {
 public:
  explicit NoBoxBackend(std::vector<std::string>& boxes) : m_boxes(boxes) {}
  TMsgResult RunMessageBox(const TMessageBoxRequest& request) override {
    m_boxes.push_back(request.Caption + ": " + request.Text);
    return request.Default;
  }

 private:
  std::vector<std::string>& m_boxes;
};

class ReaderWindow : public Win32Window {
 protected:
  void SetUp() override {
    // The session's end reaches the program as the console's close does.
    platform::ui::WatchCloseSignals(SimExe::RequestClose);
    SimExe::ForgetCloseRequest();
    fs::create_directories(m_dir.Path() / "tmp");
    m_env.push_back(std::make_unique<testsupport::ScopedEnv>("TMP", m_dir / "tmp"));
    m_env.push_back(std::make_unique<testsupport::ScopedEnv>("TEMP", m_dir / "tmp"));
  }
  void TearDown() override { SimExe::ForgetCloseRequest(); }

  std::string WriteBook() {
    archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
    writer.Add("XSE1.MOXE",
               std::string("[cSettings]\r\nDATA=11010101100000000") + (m_folderMode ? "1" : "0") +
                   "01\r\nhome=index.htm\r\n"
               "[cEve]\r\nwidth=640\r\nheight=480\r\nresize=1\r\n"
               "[cInfo]\r\ntitle=Window Book\r\n"
               "[cTool]\r\nbgColor=16777215\r\ntxColor=0\r\nBL1=Back\r\nBL2=Next\r\nBL4=Home\r\n"
               "BL6=Search\r\nBL8=About\r\nBL9=Exit\r\n");
    writer.Add("XSE2.MOXE", "index.htm\r\n");
    writer.Add("INDEX.HTM", "<html><head><title>Window Book</title></head><body>first</body></html>");
    // A red glyph whose bottom-left corner, white, is its transparent colour.
    std::vector<std::uint32_t> glyph(24 * 24, 0x0000FF);
    glyph[23 * 24] = 0xFFFFFF;
    writer.Add("B1.MOXE", testsupport::MakeBmp(24, 24, glyph));
    const std::string path = (m_dir.Path() / "book").string();
    testsupport::WriteFile(path, writer.Finish());
    return path;
  }

  // Runs the reader on the book; atLoop runs once the window loop runs,
  // then the window is closed as by its close box unless atLoop closed it.
  // browserControl: the page area is the system's browser control, as in
  // quillbook.exe; otherwise the headless browser.
  int Run(const std::function<void(Unit1::TForm1&)>& atLoop, bool browserControl = false) {
    app::TProgramParts parts;
    parts.programFile = WriteBook();
    parts.makeBackend = [this] { return std::make_unique<NoBoxBackend>(m_boxes); };
    parts.makeWebViews = [browserControl](const app::TWebViewServices& services) {
      if (browserControl) return platform::browser::wincontrol::MakeControlViewFactory(services.backend);
      return platform::browser::headless::MakeHeadlessViewFactory(&services.router);
    };
    parts.beforeLoop = [atLoop] {
      Application().GetBackend().Post([atLoop] {
        auto& main = static_cast<Unit1::TForm1&>(*Application().MainForm());
        Settle(0.5);
        atLoop(main);
        if (!Application().Terminated()) PostMessageW(NativeHandle(main), WM_CLOSE, 0, 0);
      });
    };
    const int exitCode = app::RunProgram({}, parts);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    // The namespace went with the window, and the pages' folder too.
    EXPECT_FALSE(platform::urlmon::FindNameSpaceHandler(u"http").has_value());
    for (const auto& entry : fs::directory_iterator(m_dir.Path() / "tmp"))
      ADD_FAILURE() << "left behind: " << entry.path().string();
    return exitCode;
  }

  // Every showing control's window is where the model puts it, and only
  // showing controls' windows are visible.
  static void ExpectModelPlaces(const TWinControl& container, const std::string& path = "") {
    for (const auto& child : container.Controls()) {
      const std::string name = path + "/" + (child->Name().empty() ? child->Kind() : child->Name());
      HWND window = NativeHandle(*child);
      if (!window) continue;
      EXPECT_EQ(IsWindowVisible(window) != FALSE, child->Showing()) << name;
      if (child->Showing()) {
        EXPECT_EQ(ChildRect(window), child->BoundsRect()) << name;
      }
      if (const auto* inner = dynamic_cast<const TWinControl*>(child.get())) ExpectModelPlaces(*inner, name);
    }
  }

  // The book's pages are written to the temporary folder and opened there.
  bool m_folderMode = false;
  registrytest::PrivateRegistry m_registry;
  std::vector<std::string> m_boxes;
  testsupport::TempDir m_dir;
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
};

TEST_F(ReaderWindow, EveryControlIsWhereTheModelPutsIt) {
  TRect outer;
  const int exitCode = Run([&](Unit1::TForm1& main) {
    HWND window = NativeHandle(main);
    outer = WindowRect(window);
    EXPECT_EQ(outer, main.BoundsRect());
    ExpectModelPlaces(main);
    SavePicture(CaptureScreen(outer), "win32-reader.png");
    // The search panel opens beside the page area with its controls.
    main.SpeedButton(6)->Click();
    Settle();
    EXPECT_TRUE(main.Panel2->Showing());
    ExpectModelPlaces(main);
    // The panel's close button carries its hint as a tool tip.
    HWND close = NativeHandle(*main.SpeedButton10);
    HWND tips = FindWindowW(TOOLTIPS_CLASSW, nullptr);
    ASSERT_NE(tips, nullptr);
    wchar_t tipText[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = GetParent(close);
    tool.uId = reinterpret_cast<UINT_PTR>(close);
    tool.lpszText = tipText;
    SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(platform::ui::win32::Utf8(tipText), main.SpeedButton10->Hint());
    EXPECT_FALSE(main.SpeedButton10->Hint().empty());
    SavePicture(CaptureScreen(outer), "win32-reader-search.png");
  });
  EXPECT_EQ(exitCode, 0);
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(outer, (TRect{(screenW - 640) / 2, (screenH - 480) / 2, (screenW + 640) / 2, (screenH + 480) / 2}));
}

TEST_F(ReaderWindow, ToolbarShowsTheGlyphAndTheCaptions) {
  const int exitCode = Run([&](Unit1::TForm1& main) {
    TSpeedButton* back = main.SpeedButton(1);
    TSpeedButton* next = main.SpeedButton(2);
    const auto shot = CaptureScreen(WindowRect(NativeHandle(*back)));
    SavePicture(shot, "win32-toolbar-back.png");
    // The glyph's red, and its transparent corner showing the toolbar's white.
    const int red = shot.Count(shot.area, [](std::uint32_t p) { return p == 0x0000FF; });
    EXPECT_EQ(red, 24 * 24 - 1);
    // The glyph's transparent corner, its bottom-left pixel, shows the
    // toolbar's white.
    int left = shot.area.Right;
    int bottom = shot.area.Top;
    for (int y = shot.area.Top; y < shot.area.Bottom; ++y)
      for (int x = shot.area.Left; x < shot.area.Right; ++x)
        if (shot.At(x, y) == 0x0000FF) {
          left = std::min(left, x);
          bottom = std::max(bottom, y);
        }
    EXPECT_EQ(shot.At(left, bottom), 0xFFFFFFu);
    // The caption under the glyph: dark text pixels below the glyph.
    TRect below = shot.area;
    below.Top = shot.area.Top + (shot.area.Height() + 24) / 2;
    EXPECT_GT(shot.Count(below, [](std::uint32_t p) { return (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60; }), 10)
        << "no caption under the glyph";
    // Disabled, the glyph is drawn grey.
    back->SetEnabled(false);
    Settle(0.2);
    const auto greyed = CaptureScreen(WindowRect(NativeHandle(*back)));
    EXPECT_EQ(greyed.Count(greyed.area, [](std::uint32_t p) { return p == 0x0000FF; }), 0);
    back->SetEnabled(true);
    // A button without a glyph shows its caption alone.
    const auto plain = CaptureScreen(WindowRect(NativeHandle(*next)));
    EXPECT_EQ(plain.Count(plain.area, [](std::uint32_t p) { return p == 0x0000FF; }), 0);
    EXPECT_GT(plain.Count(plain.area, [](std::uint32_t p) { return (p & 0xFF) < 0x60; }), 10);
  });
  EXPECT_EQ(exitCode, 0);
}

TEST_F(ReaderWindow, SplitterDragResizesTheSearchPanel) {
  const int exitCode = Run([&](Unit1::TForm1& main) {
    main.SpeedButton(6)->Click();
    Settle();
    TControl* neighbour = main.Splitter1->Neighbour();
    ASSERT_NE(neighbour, nullptr);
    const int before = neighbour->Width();
    const TRect bar = WindowRect(NativeHandle(*main.Splitter1));
    const int x = bar.Left + bar.Width() / 2;
    const int y = bar.Top + bar.Height() / 2;
    const int direction = main.Splitter1->Align() == TAlign::alLeft ? 1 : -1;
    MouseTo(x, y);
    Settle(0.1);
    MouseButton(true);
    Settle(0.1);
    MouseTo(x + 40, y);
    Settle(0.1);
    MouseButton(false);
    EXPECT_TRUE(SpinUntil([&] { return neighbour->Width() != before; }, 3));
    EXPECT_EQ(neighbour->Width(), before + 40 * direction);
    ExpectModelPlaces(main);
    SavePicture(CaptureScreen(WindowRect(NativeHandle(main))), "win32-reader-dragged.png");
  });
  EXPECT_EQ(exitCode, 0);
}

TEST_F(ReaderWindow, ListHoldsManyLinesAndScrollsSideways) {
  const int exitCode = Run([&](Unit1::TForm1& main) {
    main.SpeedButton(6)->Click();
    Settle();
    TListBox* list = main.ListBox1;
    list->Clear();
    std::string longest;
    for (int n = 0; n < 5000; ++n) {
      std::string line = "Line " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 50), 'W');
      if (line.size() > longest.size()) longest = line;
      list->Add(line);
    }
    const int wide = list->TextWidth(longest);
    EXPECT_GT(wide, list->TextWidth("Line 0"));
    list->SetScrollWidth(wide + 8);
    list->SetItemIndex(4999);
    HWND window = NativeHandle(*list);
    EXPECT_EQ(SendMessageW(window, LB_GETCOUNT, 0, 0), 5000);
    EXPECT_EQ(SendMessageW(window, LB_GETHORIZONTALEXTENT, 0, 0), wide + 8);
    EXPECT_EQ(SendMessageW(window, LB_GETCURSEL, 0, 0), 4999);
    wchar_t text[128] = {};
    SendMessageW(window, LB_GETTEXT, 4999, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(platform::ui::win32::Utf8(text), list->Items()[4999]);
    Settle();
    SavePicture(CaptureScreen(WindowRect(NativeHandle(main))), "win32-reader-list.png");
  });
  EXPECT_EQ(exitCode, 0);
}

// The page area holds the system's browser control, as quillbook.exe has
// it: the control's window lies inside the page area over its whole client
// area and follows it when the main window is resized, and the control's
// own bind of the first page reaches the book's handler in protocol mode
// and the page in the temporary folder in folder mode (this Wine has no
// HTML engine: a document class of the test's stands in for text/html and
// records the address it was given). The close with the control live ends
// the program cleanly (Run checks the namespace and the folder).
class ReaderControl : public ReaderWindow, public testing::WithParamInterface<bool> {};

TEST_P(ReaderControl, PageAreaHoldsTheBrowserControl) {
  m_folderMode = GetParam();
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    wincontroltest::DocumentRecord record;
    wincontroltest::TestDocumentClass documents(record, L"text/html");
    ASSERT_TRUE(documents.Registered());
    const int exitCode = Run(
        [&](Unit1::TForm1& main) {
          HWND area = NativeHandle(*main.WebBrowserArea);
          ASSERT_NE(area, nullptr);
          // The control's own window (the class the system's control makes
          // for itself) inside the page area.
          HWND control = FindChildWindow(
              area, [](HWND, const std::wstring& className) { return className == L"Shell Embedding"; });
          ASSERT_NE(control, nullptr) << "no browser control in the page area";
          const auto areaClient = [&] {
            RECT r;
            GetClientRect(area, &r);
            MapWindowPoints(area, nullptr, reinterpret_cast<POINT*>(&r), 2);
            return TRect{r.left, r.top, r.right, r.bottom};
          };
          EXPECT_TRUE(IsWindowVisible(control));
          EXPECT_GT(areaClient().Width(), 100);
          EXPECT_EQ(WindowRect(control), areaClient());
          EXPECT_TRUE(SpinUntil([&] { return record.loaded > 0; }, 10)) << "the first page made no document";
          if (m_folderMode) {
            // The page's file in the reader's pages folder, made under TMP.
            const std::string url = platform::ui::win32::Utf8(record.loadedUrl);
            const std::string folder = "file://" + (m_dir.Path() / "tmp").string() + "\\";
            EXPECT_EQ(_strnicmp(url.c_str(), folder.c_str(), folder.size()), 0) << url;
            const std::string page = "\\index.htm";
            EXPECT_TRUE(url.size() > folder.size() + page.size() &&
                        url.compare(url.size() - page.size(), page.size(), page) == 0)
                << url;
          } else {
            EXPECT_EQ(record.loadedUrl, L"http://quillbook/index.htm");
          }
          // A resize through the system resizes the control with the area.
          HWND window = NativeHandle(main);
          const TRect before = WindowRect(control);
          SetWindowPos(window, nullptr, 0, 0, 760, 560, SWP_NOMOVE | SWP_NOZORDER);
          EXPECT_TRUE(SpinUntil([&] { return WindowRect(control) != before; }, 3)) << "the control kept its size";
          EXPECT_EQ(WindowRect(control), areaClient());
          EXPECT_EQ(WindowRect(control).Width(), before.Width() + 120);
          SavePicture(CaptureScreen(WindowRect(window)), "win32-reader-control.png");
        },
        true);
    EXPECT_EQ(exitCode, 0);
  }
  OleUninitialize();
}

INSTANTIATE_TEST_SUITE_P(ReaderWindow, ReaderControl, testing::Bool(),
                         [](const auto& info) { return info.param ? "FolderMode" : "ProtocolMode"; });

struct CloseCase {
  const char* name;
  UINT message;
};

class ReaderClose : public ReaderWindow, public testing::WithParamInterface<CloseCase> {};

// The close box (and the window manager's close) and the session's end
// are one clean close.
TEST_P(ReaderClose, EndsTheProgramCleanly) {
  bool closed = false;
  const int exitCode = Run([&](Unit1::TForm1& main) {
    SendMessageW(NativeHandle(main), GetParam().message, 0, 0);
    closed = SpinUntil([] { return Application().Terminated(); }, 5);
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(ReaderWindow, ReaderClose,
                         testing::Values(CloseCase{"CloseBox", WM_CLOSE},
                                         CloseCase{"SessionEnd", WM_QUERYENDSESSION}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderWindow, EnterInTheSearchBoxSearchesAllPages) {
  const int exitCode = Run([&](Unit1::TForm1& main) {
    main.SpeedButton(6)->Click();
    Settle();
    HWND edit = NativeHandle(*main.Edit1);
    SetForegroundWindow(NativeHandle(main));
    SetFocus(edit);
    ASSERT_TRUE(SpinUntil([&] { return GetFocus() == edit; }, 3));
    for (const char c : std::string("FIRST")) TypeKey(static_cast<WORD>(c));
    TypeKey(VK_RETURN);
    EXPECT_TRUE(SpinUntil([&] { return main.ListBox1->Count() > 0; }, 5)) << "no search results";
    EXPECT_EQ(main.Edit1->Text(), "first");
    // The key hook swallowed Enter: the box holds the typed text alone.
    wchar_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(platform::ui::win32::Utf8(text), "first");
    EXPECT_EQ(SendMessageW(NativeHandle(*main.ListBox1), LB_GETCOUNT, 0, 0), main.ListBox1->Count());
    SavePicture(CaptureScreen(WindowRect(NativeHandle(main))), "win32-reader-search-results.png");
    // Tab leaves the box for the form's next control that takes the focus.
    TypeKey(VK_TAB);
    EXPECT_TRUE(SpinUntil([&] { return GetFocus() != edit && GetFocus() != nullptr; }, 3));
    EXPECT_NE(GetWindowLongPtrW(GetFocus(), GWL_STYLE) & WS_TABSTOP, 0);
  });
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
