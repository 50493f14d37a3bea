// The real GTK windows under a window manager (openbox on a display of the
// test's own): outer sizes and places measured through the manager, the
// actions it offers, the dialogs' keys, the boxes' icons and the splash of
// no size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "WindowManagerDisplay.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "platform/browser/RequestRouter.h"
#include "platform/browser/webkit/WebKitView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Panel.h"
#include "platform/ui/gtk/GtkBackend.h"
#include "platform/ui/gtk/GtkPeer.h"
#include "reader/TForm2.h"
#include "splash/TSplashScreen.h"
#include "testsupport/Bitmap.h"
#include "testsupport/TempDir.h"

namespace {

using namespace platform::ui;
using platform::ui::gtk::ControlWidget;

// These must match the screen given to Xvfb in WindowManagerDisplay.cpp, as the expected centred
// places are computed from them.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// The modal result the test sets when it gives up waiting.
constexpr int kGaveUp = 99;
// The Motif hints' function bits.
constexpr long kMotifMinimise = 1 << 3;
constexpr long kMotifMaximise = 1 << 4;

// Borrowed from the environment below, and null outside its SetUp and TearDown.
uitest::WindowManagerDisplay* g_display = nullptr;

// Googletest sets this up before the first test and takes it down after the last, so one server
// and one manager serve the whole run. DISPLAY therefore names the new server before a fixture
// creates its application.
class WindowManagerEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    m_display = std::make_unique<uitest::WindowManagerDisplay>();
    g_display = m_display.get();
  }
  void TearDown() override {
    g_display = nullptr;
    m_display.reset();
  }

 private:
  std::unique_ptr<uitest::WindowManagerDisplay> m_display;
};

std::filesystem::path Artifacts() {
  // Without the variable the pictures go below the current folder.
  const char* binary = std::getenv("QUILLBOOK_BINARY_DIR");
  const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-artifacts";
  std::filesystem::create_directories(folder);
  return folder;
}

// The whole screen, frames and all, as the manager shows it.
void SaveScreen(const std::string& name) {
  // ImageMagick's import finds the server through DISPLAY. A failed capture fails the test but
  // does not stop it.
  const std::string command = "import -window root " + (Artifacts() / name).string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

using uitest::AllowedActions;
using uitest::OuterRect;

// The X id of a form's window; 0 before it has one.
uitest::XWindowId XidOf(TForm& form) { return uitest::WidgetWindowId(ControlWidget(form)); }

// Runs the loop until the condition holds or the time is up.
bool SpinUntil(const std::function<bool()>& done, double seconds) {
  // The clock counts microseconds, so 10 seconds are 10,000,000.
  const gint64 until = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
  while (g_get_monotonic_time() < until) {
    // Handles all pending events without blocking before the condition is looked at.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (done()) return true;
    g_usleep(10000);
  }
  // A last look, for a condition that came true during the final sleep.
  return done();
}

// The condition never holds, so the loop runs for the full time. A plain sleep would leave the
// manager's late events and the drawing unhandled.
void Settle(double seconds = 0.3) {
  SpinUntil([] { return false; }, seconds);
}

// A window with a toolbar strip, like the reader's.
class FramedWindow : public TForm {
 public:
  FramedWindow(TBorderStyle border, TBorderIcons icons, int width, int height) {
    SetCaption("Frame test");
    SetBorderStyle(border);
    SetBorderIcons(icons);
    SetWidth(width);
    SetHeight(height);
    // Follows the size, on which the centred place depends.
    CenterOnScreen();
    strip = Add<TPanel>();
    strip->SetHeight(50);
    strip->SetAlign(TAlign::alTop);
    strip->SetColor(clNavy);
  }
  TPanel* strip;
};

// Each test gets a fresh application on the shared display. Without a display SetUp fails and the
// test body does not run.
class WindowManager : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_display, nullptr);
    app = std::make_unique<TApplication>(std::make_unique<gtk::GtkBackend>());
    app->SetTitle("Window manager test");
  }
  void TearDown() override { app.reset(); }

  // Shows a form and waits until the manager has framed and placed it.
  static void ShowFramed(TForm& form) {
    form.Show();
    ASSERT_TRUE(SpinUntil(
        [&] {
          const uitest::XWindowId window = XidOf(form);
          // A window has an id before the manager has dealt with it; the frame extents show that
          // the manager has taken it over.
          return window != 0 && gtk_widget_get_mapped(ControlWidget(form)) && uitest::HasFrameExtents(window);
        },
        10));
    // Moves and resizes can still arrive after the extents are set, so measuring waits a little
    // longer.
    Settle();
  }

  std::unique_ptr<TApplication> app;
};

// --- Outer size and place.

struct FrameCase {
  // The name becomes part of the test's name and of its screenshot's file name. Width and height
  // are the outer size asked for, frame included.
  const char* name;
  TBorderStyle border;
  int width;
  int height;
};

// Googletest finds this overload by the argument's type and prints the name in place of the raw
// bytes.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class OuterSize : public WindowManager, public testing::WithParamInterface<FrameCase> {};

TEST_P(OuterSize, IsTheFormsSizeCentredOnTheScreen) {
  const FrameCase& c = GetParam();
  // The icons are system menu, minimise and maximise; only the sizeable case asks for the last.
  auto* form = app->CreateForm<FramedWindow>(
      c.border, TBorderIcons{true, true, c.border == TBorderStyle::bsSizeable}, c.width, c.height);
  ShowFramed(*form);
  TFrameExtents frame;
  const TRect outer = OuterRect(XidOf(*form), &frame);
  // Sizeable, 500 x 300, is expected at 390,362 to 890,662, and Fixed, 700 x 500, at 290,262 to
  // 990,762.
  const TRect expected{(kScreenWidth - c.width) / 2, (kScreenHeight - c.height) / 2,
                       (kScreenWidth - c.width) / 2 + c.width, (kScreenHeight - c.height) / 2 + c.height};
  std::cout << c.name << ": asked " << c.width << " x " << c.height << ", outer " << outer.Width() << " x "
            << outer.Height() << " at " << outer.Left << "," << outer.Top << ", frame left " << frame.Left
            << " top " << frame.Top << " right " << frame.Right << " bottom " << frame.Bottom << "\n";
  // Without a frame the outer and client rectangles would be the same, and the comparisons below
  // would prove nothing about it.
  EXPECT_GT(frame.Top, 0) << "the manager put no title bar on the window";
  EXPECT_EQ(outer, expected);
  // The model keeps the outer rectangle, and its client area is what the
  // manager left inside the frame.
  EXPECT_EQ(form->BoundsRect(), expected);
  // A 500 wide form with a frame of 1 on each side has a client width of 498.
  EXPECT_EQ(form->ClientWidth(), c.width - frame.Left - frame.Right);
  EXPECT_EQ(form->ClientHeight(), c.height - frame.Top - frame.Bottom);
  GtkAllocation strip;
  // GTK's own allocation, so the check covers the widget on the screen and not only the model's
  // numbers.
  gtk_widget_get_allocation(ControlWidget(*form->strip), &strip);
  EXPECT_EQ(strip.width, form->ClientWidth());
  EXPECT_EQ(strip.height, 50);
  SaveScreen(std::string("gui-wm-outer-") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(WindowManager, OuterSize,
                         testing::Values(FrameCase{"Sizeable", TBorderStyle::bsSizeable, 500, 300},
                                         FrameCase{"Fixed", TBorderStyle::bsSingle, 700, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The actions the manager offers.

struct ActionCase {
  // Border and icons are what the form is given; maximise and minimise are what the test expects
  // to come of them.
  const char* name;
  TBorderStyle border;
  TBorderIcons icons;
  bool maximise;
  bool minimise;
};

void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

class OfferedActions : public WindowManager, public testing::WithParamInterface<ActionCase> {};

// Compares two sources: the actions the manager lists for the window, and the functions the window
// itself asks for in its Motif hints.
TEST_P(OfferedActions, FollowTheBorderAndIcons) {
  const ActionCase& c = GetParam();
  auto* form = app->CreateForm<FramedWindow>(c.border, c.icons, 400, 300);
  ShowFramed(*form);
  const std::set<std::string> actions = AllowedActions(XidOf(*form));
  // Each count is 0 or 1, so the sum is 2 for both directions and 0 for neither. Maximising in one
  // direction only gives 1 and fails in either case.
  EXPECT_EQ(actions.count("_NET_WM_ACTION_MAXIMIZE_HORZ") + actions.count("_NET_WM_ACTION_MAXIMIZE_VERT"),
            c.maximise ? 2u : 0u);
  // What the window asks for. Openbox lets no Motif hint take away the
  // minimise button, so its own list is looked at only where minimising is
  // wanted.
  const long functions = uitest::MotifFunctions(XidOf(*form));
  // Stops at -1, the answer for no functions given. All bits of -1 are set, so the masks below
  // would read it as asking for both.
  ASSERT_GE(functions, 0);
  EXPECT_EQ((functions & kMotifMinimise) != 0, c.minimise);
  EXPECT_EQ((functions & kMotifMaximise) != 0, c.maximise);
  if (c.minimise) {
    EXPECT_EQ(actions.count("_NET_WM_ACTION_MINIMIZE"), 1u);
  }
  EXPECT_EQ(actions.count("_NET_WM_ACTION_CLOSE"), 1u);
  // Resizing follows the border alone, whatever the icons.
  EXPECT_EQ(actions.count("_NET_WM_ACTION_RESIZE"), c.border == TBorderStyle::bsSizeable ? 1u : 0u);
  SaveScreen(std::string("gui-wm-actions-") + c.name + ".png");
}

// The Dialog case turns on all three icons and still expects neither box, as its border overrules
// them.
INSTANTIATE_TEST_SUITE_P(
    WindowManager, OfferedActions,
    testing::Values(ActionCase{"Sizeable", TBorderStyle::bsSizeable, {true, true, true}, true, true},
                    // The reader's fixed border: system menu and minimise box only.
                    ActionCase{"Fixed", TBorderStyle::bsSingle, {true, true, false}, false, true},
                    // A fixed border cannot be maximised, whatever its icons say.
                    ActionCase{
                        "FixedWithMaximiseIcon", TBorderStyle::bsSingle, {true, true, true}, false, true},
                    ActionCase{"Dialog", TBorderStyle::bsDialog, {true, true, true}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The About dialog.

class AboutDialog : public WindowManager {
 protected:
  // The base comes first because it creates the application. The main window is shown here, so
  // there is something to centre the dialog over; each test shows the dialog in its own way.
  void SetUp() override {
    WindowManager::SetUp();
    main = app->CreateForm<FramedWindow>(TBorderStyle::bsSingle, TBorderIcons{true, true, false}, 700, 500);
    about = app->CreateForm<Unit2::TForm2>();
    about->SetCaption("About");
    about->Button1->SetCaption("Close");
    about->aboutms->Add("");
    about->aboutms->Add("A book title");
    ShowFramed(*main);
  }
  FramedWindow* main = nullptr;
  Unit2::TForm2* about = nullptr;
};

TEST_F(AboutDialog, AsksNeitherMaximiseNorMinimise) {
  // Shown without ShowModal, which would not return until the dialog closed and so leave no chance
  // to measure it.
  ShowFramed(*about);
  const std::set<std::string> actions = AllowedActions(XidOf(*about));
  EXPECT_EQ(actions.count("_NET_WM_ACTION_MAXIMIZE_HORZ"), 0u);
  EXPECT_EQ(actions.count("_NET_WM_ACTION_MAXIMIZE_VERT"), 0u);
  EXPECT_EQ(actions.count("_NET_WM_ACTION_CLOSE"), 1u);
  const long functions = uitest::MotifFunctions(XidOf(*about));
  ASSERT_GE(functions, 0);
  // Both bits are tested at once: 8 | 16 is 24, and neither may be set.
  EXPECT_EQ(functions & (kMotifMinimise | kMotifMaximise), 0);
  // Centred over the reader window, outer size against outer size.
  const TRect outer = OuterRect(XidOf(*about));
  const TRect mainOuter = OuterRect(XidOf(*main));
  // Centres are compared with a tolerance of one pixel, since halving an odd width or height
  // rounds down: 331 / 2 is 165.
  EXPECT_NEAR(outer.Left + outer.Width() / 2, mainOuter.Left + mainOuter.Width() / 2, 1);
  EXPECT_NEAR(outer.Top + outer.Height() / 2, mainOuter.Top + mainOuter.Height() / 2, 1);
  // The client area is checked here because the outer size would vary with the theme's frame.
  EXPECT_EQ(about->ClientWidth(), 326);
  EXPECT_EQ(about->ClientHeight(), 310);
  SaveScreen("gui-wm-about.png");
}

// The parameter is a key name as xdotool knows it, and serves as the test's name too.
class AboutDialogKey : public AboutDialog, public testing::WithParamInterface<const char*> {};

TEST_P(AboutDialogKey, ClosesTheDialog) {
  // The key is typed through the X server once the dialog has the focus;
  // a dialog that ignores it is closed after a while by the test itself.
  bool typed = false;
  bool forced = false;
  // Eight seconds from now, in microseconds.
  const gint64 giveUp = g_get_monotonic_time() + 8 * 1000 * 1000;
  // ShowModal blocks the test body, so the typing and the giving up are done from a timer that
  // ticks inside the dialog's loop.
  TTimer* timer = main->Add<TTimer>();
  timer->SetInterval(50);
  // Captures the locals by reference, which holds because the timer is turned off again before
  // they go.
  timer->OnTimer = [&](TObject*) {
    GtkWidget* window = ControlWidget(*about);
    // The X server sends a typed key to the focused window, so a key sent before the dialog is
    // active would go elsewhere.
    if (!typed && window && gtk_widget_get_mapped(window) && gtk_window_is_active(GTK_WINDOW(window))) {
      // Set at the first try, so that a later tick does not type the key again.
      typed = true;
      const std::string command = std::string("xdotool key ") + GetParam();
      EXPECT_EQ(std::system(command.c_str()), 0);
    } else if (g_get_monotonic_time() > giveUp) {
      // Reached both when the dialog never got the focus and when it had the key but stayed open;
      // typed tells the two apart.
      forced = true;
      about->SetModalResult(kGaveUp);
    }
  };
  timer->SetEnabled(true);
  // Returns once the key, or the timer giving up, has ended the dialog.
  about->ShowModal();
  timer->SetEnabled(false);
  EXPECT_TRUE(typed) << "the dialog never had the focus";
  EXPECT_FALSE(forced) << GetParam() << " did not close the dialog";
  EXPECT_FALSE(about->Visible());
}

INSTANTIATE_TEST_SUITE_P(WindowManager, AboutDialogKey, testing::Values("Escape", "Return"),
                         [](const auto& info) { return std::string(info.param); });

// --- Message boxes.

struct IconCase {
  // The icon name is expected twice: on the image inside the box and on the box's window.
  const char* name;
  unsigned flags;
  const char* icon;
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

class BoxIcon : public WindowManager, public testing::WithParamInterface<IconCase> {};

// MessageBox blocks until it is answered, so a timer finds the box, records what it shows and
// answers it. The expectations run on the recorded values afterwards.
TEST_P(BoxIcon, IsTheIconOfTheBoxsKind) {
  const IconCase& c = GetParam();
  std::string shownIcon;
  std::string windowIcon;
  bool iconMapped = false;
  int colouredPixels = 0;
  // Ticks the box has been mapped: it is answered once its icon is drawn,
  // or after ten seconds, which only a hung run reaches.
  int ticksShown = 0;
  constexpr int kTicksToDraw = 100;
  TTimer* timer = nullptr;
  auto* owner =
      app->CreateForm<FramedWindow>(TBorderStyle::bsSingle, TBorderIcons{true, true, false}, 500, 300);
  timer = owner->Add<TTimer>();
  timer->SetInterval(100);
  timer->OnTimer = [&](TObject*) {
    // The test gets no pointer to the box, so it looks for a mapped message dialog among all
    // top-level windows. The list is freed below; the widgets in it are not the test's.
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_mapped(GTK_WIDGET(w->data))) continue;
      GtkWidget* dialog = GTK_WIDGET(w->data);
      // GTK 3 marks this getter as deprecated; the warning is silenced for this call alone.
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(dialog));
      G_GNUC_END_IGNORE_DEPRECATIONS
      if (GTK_IS_IMAGE(image)) {
        const gchar* name = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
        // Copied, because GTK owns the name and the box is gone by the time it is checked.
        shownIcon = name ? name : "";
        iconMapped = gtk_widget_get_mapped(image);
        // What the icon's place on the screen shows: coloured pixels, not
        // the box's plain grey.
        colouredPixels = 0;
        GtkAllocation area;
        gtk_widget_get_allocation(image, &area);
        int x = 0;
        int y = 0;
        // Gives the image's corner in the dialog's coordinates, in which the picture is then taken
        // from the dialog's window.
        gtk_widget_translate_coordinates(image, dialog, 0, 0, &x, &y);
        gtk::GObjectPtr<GdkPixbuf> picture(
            gdk_pixbuf_get_from_window(gtk_widget_get_window(dialog), x, y, area.width, area.height));
        // Taking the picture can fail; the count then stays 0 and a later tick tries again.
        if (picture.Get()) {
          const int channels = gdk_pixbuf_get_n_channels(picture.Get());
          const int stride = gdk_pixbuf_get_rowstride(picture.Get());
          const guchar* pixels = gdk_pixbuf_read_pixels(picture.Get());
          for (int py = 0; py < area.height; ++py) {
            for (int px = 0; px < area.width; ++px) {
              // Rows may be padded, so they are stepped by stride and not by width. With 3
              // channels and a stride of 144, pixel 2 of row 1 starts at byte 144 + 6 = 150.
              const guchar* p = pixels + py * stride + px * channels;
              // The spread between the strongest and weakest channel tells colour from grey:
              // 220,218,213 spreads 7 and is passed over, 204,0,0 spreads 204 and counts.
              if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) ++colouredPixels;
            }
          }
        }
      }
      const gchar* name = gtk_window_get_icon_name(GTK_WINDOW(dialog));
      windowIcon = name ? name : "";
      // Ticks count only while the icon is not drawn. At the hundredth the comparison fails, so
      // the box is answered all the same and the expectations after MessageBox report what was
      // missing.
      if (colouredPixels <= 20 && ++ticksShown < kTicksToDraw) continue;
      SaveScreen(std::string("gui-wm-box-") + c.name + ".png");
      // The response is sent by code and needs no such button, so it also ends the box that has
      // only OK.
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
    }
    g_list_free(windows);
  };
  ShowFramed(*owner);
  // Turned on only after the owner has settled, right before the call that blocks.
  timer->SetEnabled(true);
  app->MessageBox("Something to say.", "Box test", c.flags);
  timer->SetEnabled(false);
  EXPECT_EQ(shownIcon, c.icon);
  EXPECT_TRUE(iconMapped);
  EXPECT_EQ(windowIcon, c.icon);
  EXPECT_GT(colouredPixels, 20) << "the icon's place shows no icon";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, BoxIcon,
                         testing::Values(IconCase{"Error", MB_OK | MB_ICONERROR, "dialog-error"},
                                         IconCase{"Question", MB_YESNO | MB_ICONQUESTION, "dialog-question"},
                                         IconCase{"Warning", MB_YESNO | MB_ICONWARNING, "dialog-warning"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The splash window.

struct SplashCase {
  // The name also goes into the screenshot's file name.
  const char* name;
  int pictureWidth;  // 0: the book has no picture
  int pictureHeight;
};

void PrintTo(const SplashCase& c, std::ostream* out) { *out << c.name; }

class SplashWindow : public WindowManager, public testing::WithParamInterface<SplashCase> {
 protected:
  // The application goes first, then the splash module's state and the loaded book, which would
  // otherwise carry over into the next case.
  void TearDown() override {
    WindowManager::TearDown();
    Splash::FinalizeModule();
    SimExe::ReleaseSelfImage();
  }
  testsupport::TempDir dir;
};

TEST_P(SplashWindow, IsMappedOnlyWithASize) {
  const SplashCase& c = GetParam();
  // The zero byte is added as a string of its own, since a literal converted to std::string ends
  // at its first zero.
  archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
  writer.Add("XSEI.MOXE", "2");
  // The NoPicture case leaves the entry out altogether instead of adding an empty picture.
  if (c.pictureWidth > 0)
    writer.Add("XSE0.MOXE", testsupport::MakeSolidBmp(c.pictureWidth, c.pictureHeight, 0x3366CC));
  const std::string book = (dir.Path() / "book").string();
  testsupport::WriteFile(book, writer.Finish());
  // The path is captured by copy, so the callable holds its own string whenever it is run.
  auto* splash = app->CreateOwnedForm<Splash::TSplashScreen>([book] { SimExe::LoadSelfImageFrom(book); });
  // What the program body does with a new splash window.
  splash->SetWidth(splash->Image1->Picture().Width());
  splash->SetHeight(splash->Image1->Picture().Height());
  // Centred only now that the size is the picture's.
  splash->CenterOnScreen();
  splash->Show();
  splash->BringToFront();
  splash->Repaint();
  // ShowFramed would not do here: it waits for a mapped window with a frame, which the case
  // without a picture must never have. A fixed time is given instead, and then the state is read.
  Settle(0.8);
  SaveScreen(std::string("gui-wm-splash-") + c.name + ".png");
  const auto managed = uitest::ManagedWindows();
  const uitest::XWindowId window = XidOf(*splash);
  // An id of 0 means no window yet and must not count as listed.
  const bool listed = window != 0 && std::find(managed.begin(), managed.end(), window) != managed.end();
  // The model calls the form visible in both cases; without a size only the widget stays unmapped.
  EXPECT_TRUE(splash->Visible());
  EXPECT_EQ(splash->Width(), c.pictureWidth);
  EXPECT_EQ(splash->Height(), c.pictureHeight);
  if (c.pictureWidth == 0) {
    EXPECT_FALSE(gtk_widget_get_mapped(ControlWidget(*splash)));
    EXPECT_FALSE(listed);
    // Stricter than the line above: no window at all may be managed. As the tests share one
    // display, this also needs earlier tests to have removed theirs.
    EXPECT_TRUE(managed.empty()) << "a window is on the screen";
  } else {
    ASSERT_TRUE(gtk_widget_get_mapped(ControlWidget(*splash)));
    const TRect outer = OuterRect(window);
    // The 40 x 30 picture is expected at 620,497 to 660,527.
    EXPECT_EQ(outer, (TRect{(kScreenWidth - c.pictureWidth) / 2, (kScreenHeight - c.pictureHeight) / 2,
                            (kScreenWidth + c.pictureWidth) / 2, (kScreenHeight + c.pictureHeight) / 2}));
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SplashWindow,
                         testing::Values(SplashCase{"NoPicture", 0, 0}, SplashCase{"Picture", 40, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The find dialog.

// Declines every request: the find dialog needs no page.
class NoPages : public platform::browser::HttpRequestRouter {
 public:
  platform::browser::RoutedResponse Route(const std::string&) override { return {}; }
};

TEST_F(WindowManager, FindDialogOpensAtTheTopRightWithTheGivenText) {
  // Declared before the view, which holds a pointer to it, so that it is destroyed after the view.
  NoPages router;
  platform::browser::webkit::WebKitView view(&router);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  // Only a request to the manager, so the checks below measure where the owner really is and do
  // not rely on 200,150.
  gtk_window_move(GTK_WINDOW(window), 200, 150);
  gtk_container_add(GTK_CONTAINER(window), view.Widget());
  gtk_widget_show_all(window);
  ASSERT_TRUE(SpinUntil([&] { return uitest::HasFrameExtents(uitest::WidgetWindowId(window)); }, 10));
  Settle();
  // Finds the dialog by its title, or gives null while there is none.
  auto findDialog = [] {
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      if (GTK_IS_DIALOG(l->data) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "Find") == 0)
        found = GTK_WIDGET(l->data);
    }
    g_list_free(toplevels);
    return found;
  };
  auto entryText = [](GtkWidget* dialog) {
    std::string text;
    // A std::function, so that the lambda can call itself for nested containers.
    // gtk_container_foreach takes a plain function, so visit is passed to it through the data
    // pointer.
    std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
      if (GTK_IS_ENTRY(widget)) text = gtk_entry_get_text(GTK_ENTRY(widget));
      if (GTK_IS_CONTAINER(widget))
        gtk_container_foreach(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer v) { (*static_cast<std::function<void(GtkWidget*)>*>(v))(child); },
            &visit);
    };
    visit(dialog);
    return text;
  };

  view.ShowFind("moon and stars");
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(SpinUntil(
      [&] {
        // Looked up anew at each try, so after the wait this points to the dialog that was found
        // mapped and framed.
        dialog = findDialog();
        return dialog && gtk_widget_get_mapped(dialog) &&
               uitest::HasFrameExtents(uitest::WidgetWindowId(dialog));
      },
      10));
  Settle();
  EXPECT_EQ(entryText(dialog), "moon and stars");
  const TRect owner = OuterRect(uitest::WidgetWindowId(window));
  TFrameExtents ownerFrame;
  // The second call is for the frame, whose top is the title bar's height.
  OuterRect(uitest::WidgetWindowId(window), &ownerFrame);
  const TRect box = OuterRect(uitest::WidgetWindowId(dialog));
  SaveScreen("gui-wm-find-dialog.png");
  std::cout << "owner " << owner.Left << "," << owner.Top << " " << owner.Width() << " x " << owner.Height()
            << "; find dialog " << box.Left << "," << box.Top << " " << box.Width() << " x " << box.Height()
            << "\n";
  // Inside the owner's top right corner, clear of the page's middle.
  EXPECT_LE(box.Right, owner.Right);
  // The right edge may lie up to 20 pixels inside the owner's: for an owner ending at 1002, from
  // 982 to 1002.
  EXPECT_GE(box.Right, owner.Right - 20);
  // The box starts below the owner's title bar, by 20 pixels at most: with the owner at 150 and a
  // bar of 20, from 170 to 190.
  EXPECT_GE(box.Top, owner.Top + ownerFrame.Top);
  EXPECT_LE(box.Top, owner.Top + ownerFrame.Top + 20);
  EXPECT_GT(box.Left, owner.Left + owner.Width() / 2);

  // Opened again without text, it keeps the text it had.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  view.ShowFind();
  // Reads through the pointer found before the closing, so it relies on the view hiding the dialog
  // and not destroying it.
  EXPECT_EQ(entryText(dialog), "moon and stars");
  // GTK keeps a top-level window until it is destroyed; left alone, it would stay on the display
  // the other tests use.
  gtk_widget_destroy(window);
}

}  // namespace

int main(int argc, char** argv) {
  // Takes googletest's own flags, such as a test filter, out of the arguments.
  testing::InitGoogleTest(&argc, argv);
  // Googletest takes ownership of the environment and deletes it, so it must come from new. It has
  // to be registered before the tests run.
  testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);
  return RUN_ALL_TESTS();
}
