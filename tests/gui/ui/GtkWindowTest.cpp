/*
 * Runs the toolkit's controls on a live GTK display and checks that what GTK lays out, signals and
 * draws agrees with the model. The fixture gives each test a fresh application and a shown form; a
 * test then changes the model or sends input, lets the main loop run, usually through Settle, and
 * reads back widget allocations, signal counts or pixels. The expected numbers follow from the
 * sizes, texts and colours set in ReaderLikeWindow, so a change there has to be carried into the
 * tests. Those that click also need an X display and the xdotool command, and some leave
 * screenshots in a test-artifacts folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "testsupport/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Image.h"
#include "platform/ui/gtk/GtkBackend.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace {

using namespace platform::ui;
using platform::ui::gtk::ControlWidget;

// Colours carry red in the lowest byte, then green, then blue, so 0x0000FF is pure red and
// 0xC06020 has red 0x20, green 0x60 and blue 0xC0. The screenshot test packs its pixels in the
// same order so that it can compare them with these values directly.
constexpr std::uint32_t kStrip = 0xE0E0E0;
constexpr std::uint32_t kGlyphRed = 0x0000FF;
constexpr std::uint32_t kLogoBlue = 0xC06020;

TBitmap LoadBmp(const std::string& bytes) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(bytes);
  return bitmap;
}

// A red square on white: white is the glyph's transparent colour.
TBitmap Glyph() {
  std::vector<std::uint32_t> pixels(22 * 22, 0xFFFFFF);
  // Rows and columns 4 to 17 turn red, a 14 by 14 square that leaves a white border 4 pixels wide.
  // The screenshot test probes 2 pixels left of the square and relies on that border.
  for (int y = 4; y < 18; ++y) {
    for (int x = 4; x < 18; ++x) pixels[y * 22 + x] = kGlyphRed;
  }
  return LoadBmp(testsupport::MakeBmp(22, 22, pixels));
}

// The form under test: a toolbar strip on top, a side panel and splitter that start hidden, and a
// memo that takes the rest. The members are plain pointers to controls obtained from Add, kept so
// that tests can reach them; nothing here deletes them.
class ReaderLikeWindow : public TForm {
 public:
  ReaderLikeWindow() {
    SetCaption("Quillbook window test");
    SetBounds(40, 30, 700, 420);
    toolbar = Add<TPanel>();
    toolbar->SetName("Panel1");
    toolbar->SetBevelOuter(TBevelCut::bvNone);
    toolbar->SetHeight(50);
    toolbar->SetAlign(TAlign::alTop);
    toolbar->SetColor(static_cast<TColor>(kStrip));
    const char* captions[] = {"Back", "Next", "Search"};
    for (int i = 0; i < 3; ++i) {
      auto* b = toolbar->Add<TSpeedButton>();
      // A step of 58 with a width of 57 leaves one free pixel between neighbours. Button 2
      // therefore spans 116 to 173, which the coordinates test expects.
      b->SetBounds(58 * i, 1, 57, 48);
      b->SetCaption(captions[i]);
      b->SetGlyph(Glyph());
      b->SetFontColor(clNavy);
      b->SetHint(captions[i]);
      b->SetShowHint(true);
      buttons.push_back(b);
    }
    logo = toolbar->Add<TImage>();
    logo->SetBounds(0, 0, 200, 48);
    logo->SetAlign(TAlign::alRight);
    // Auto-sizing replaces the width of 200 set above with the picture's 160. Right alignment in
    // the 700 wide form then puts the logo at 540 to 700, and it takes the strip's full height of
    // 50 rather than 48.
    logo->SetAutoSize(true);
    logo->SetCursor(TCursor::crHandPoint);
    logo->SetPicture(LoadBmp(testsupport::MakeSolidBmp(160, 48, kLogoBlue)));

    side = Add<TPanel>();
    side->SetBounds(0, 0, 185, 100);
    side->SetBorderWidth(2);
    side->Hide();
    side->SetAlign(TAlign::alLeft);
    title = side->Add<TLabel>();
    title->SetBounds(8, 4, 0, 0);
    title->SetCaption("Search results:");
    list = side->Add<TListBox>();
    list->SetBounds(0, 24, 100, 100);
    list->SetAlign(TAlign::alBottom);
    // The row-count test starts from exactly these two lines, and its indices are offset by them.
    list->Add("Chapter one");
    list->Add("Chapter two, a longer title");
    splitter = Add<TSplitter>();
    // The left edge equals the side panel's width of 185, so the splitter stands directly after
    // the panel once both are shown.
    splitter->SetBounds(185, 0, 7, 100);
    splitter->SetMinSize(163);
    splitter->SetBeveled(true);
    splitter->Hide();

    memo = Add<TMemo>();
    memo->SetAlign(TAlign::alClient);
    memo->SetReadOnly(true);
    memo->SetAlignment(TAlignment::taCenter);
    memo->Add("");
    memo->Add("A book title");
    memo->Add("");
    timer = Add<TTimer>();
  }
  TPanel* toolbar;
  std::vector<TSpeedButton*> buttons;
  TImage* logo;
  TPanel* side;
  TLabel* title;
  TListBox* list;
  TSplitter* splitter;
  TMemo* memo;
  TTimer* timer;
};

// Falls back to the current directory when the variable is unset. The folder is created on demand,
// and an existing one is no error.
std::filesystem::path Artifacts() {
  const char* binary = std::getenv("QUILLBOOK_BINARY_DIR");
  const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-artifacts";
  std::filesystem::create_directories(folder);
  return folder;
}

// Builds the application and form anew for each test, so no state leaks from one to the next. The
// form lives only as long as the application, so the form pointer must not be used after TearDown.
class GtkWindow : public testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(std::make_unique<gtk::GtkBackend>());
    app->SetTitle("GUI test");
    form = app->CreateForm<ReaderLikeWindow>();
    form->Show();
    Settle();
  }
  void TearDown() override { app.reset(); }

  // Lets the window map, lay out and draw.
  void Settle() {
    // The deadline is in microseconds, so this takes 0.3 seconds even when nothing is pending. The
    // inner loop drains the events that are ready without blocking; the short sleep keeps the wait
    // from spinning and gives the X server time to send more.
    const gint64 until = g_get_monotonic_time() + 300000;
    while (g_get_monotonic_time() < until) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      g_usleep(10000);
    }
  }

  static TRect Allocation(TControl& control) {
    GtkAllocation a;
    gtk_widget_get_allocation(ControlWidget(control), &a);
    // GTK reports position and size while TRect holds edges, so width and height are added to the
    // origin before the two are compared.
    return TRect{a.x, a.y, a.x + a.width, a.y + a.height};
  }

  std::unique_ptr<TApplication> app;
  ReaderLikeWindow* form = nullptr;
};

TEST_F(GtkWindow, WidgetsStandAtTheModelsCoordinates) {
  ASSERT_TRUE(gtk_widget_get_mapped(ControlWidget(*form)));
  std::vector<TControl*> placed = {form->toolbar, form->logo, form->memo};
  for (auto* b : form->buttons) placed.push_back(b);
  for (TControl* control : placed) {
    ASSERT_NE(ControlWidget(*control), nullptr);
    EXPECT_TRUE(gtk_widget_get_mapped(ControlWidget(*control)));
    EXPECT_EQ(Allocation(*control), control->BoundsRect()) << "control " << control->Kind();
  }
  EXPECT_EQ(form->logo->BoundsRect(), (TRect{540, 0, 700, 50}));
  EXPECT_EQ(form->buttons[2]->BoundsRect(), (TRect{116, 1, 173, 49}));
  // The side panel was hidden during construction, so its widget must exist without being visible.
  EXPECT_FALSE(gtk_widget_get_visible(ControlWidget(*form->side)));
}

TEST_F(GtkWindow, SidePanelShowsAndHidesWithItsList) {
  form->splitter->Show();
  form->side->Show();
  Settle();
  GtkWidget* list = ControlWidget(*form->list);
  EXPECT_TRUE(gtk_widget_get_mapped(list));
  EXPECT_EQ(Allocation(*form->side), form->side->BoundsRect());
  // The splitter keeps its 7 pixels from 185 to 192 and stretches from below the 50 high strip to
  // the form's bottom at 420. The memo then begins at 192.
  EXPECT_EQ(Allocation(*form->splitter), (TRect{185, 50, 192, 420}));
  EXPECT_EQ(Allocation(*form->list), form->list->BoundsRect());
  EXPECT_EQ(Allocation(*form->memo), (TRect{192, 50, 700, 420}));
  const char* binary = std::getenv("QUILLBOOK_BINARY_DIR");
  const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-artifacts";
  std::filesystem::create_directories(folder);
  gtk::SaveScreenshot(*form, (folder / "gui-ui-side-panel.png").string());

  // The list measures in its own font through Pango.
  const int shortWidth = form->list->TextWidth("Chapter onex");
  const int longWidth = form->list->TextWidth("Chapter two, a longer titlex");
  EXPECT_GT(shortWidth, 0);
  EXPECT_GT(longWidth, shortWidth);

  form->side->Hide();
  form->splitter->Hide();
  Settle();
  // The list itself was never hidden; it is unmapped because its parent panel is. The memo must
  // also take back the freed width, starting at 0 again.
  EXPECT_FALSE(gtk_widget_get_mapped(list));
  EXPECT_EQ(Allocation(*form->memo), (TRect{0, 50, 700, 420}));
}

// The GtkListBox inside the list's scrolled window.
GtkListBox* InnerList(TListBox& list) {
  GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(ControlWidget(list)));
  // A scrolled window puts a viewport around a child that cannot scroll by itself, so one is
  // unwrapped if present.
  GtkWidget* inner = GTK_IS_VIEWPORT(viewport) ? gtk_bin_get_child(GTK_BIN(viewport)) : viewport;
  return GTK_LIST_BOX(inner);
}

// A real pointer click at a point of a widget, through the X server.
void ClickAt(GtkWidget* widget, int x, int y) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int inX = 0;
  int inY = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(widget, toplevel, x, y, &inX, &inY));
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
  const std::string command = "xdotool mousemove --sync " + std::to_string(originX + inX) + " " +
                              std::to_string(originY + inY) + " click 1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(GtkWindow, AddingLinesMakesOneRowEachAndClearingRemovesThem) {
  GtkListBox* inner = InnerList(*form->list);
  int added = 0;
  int removed = 0;
  // Counting the container's own signals shows more than the final row count does: a list that
  // rebuilt its rows on each Add would end with the right number but far too many additions and
  // removals.
  const gulong onAdd =
      g_signal_connect(inner, "add", G_CALLBACK(+[](GtkContainer*, GtkWidget*, int* count) { ++*count; }), &added);
  const gulong onRemove =
      g_signal_connect(inner, "remove", G_CALLBACK(+[](GtkContainer*, GtkWidget*, int* count) { ++*count; }), &removed);
  // The counters live in this frame: the handlers go with it, before the
  // fixture destroys the form and its rows.
  struct Disconnect {
    gpointer list;
    gulong handlers[2];
    ~Disconnect() {
      for (const gulong handler : handlers) g_signal_handler_disconnect(list, handler);
    }
  } disconnect{inner, {onAdd, onRemove}};
  auto rows = [&] {
    GList* children = gtk_container_get_children(GTK_CONTAINER(inner));
    const int count = static_cast<int>(g_list_length(children));
    // The returned list belongs to the caller, but the widgets in it do not, so only the list is
    // freed.
    g_list_free(children);
    return count;
  };
  ASSERT_EQ(rows(), 2);
  constexpr int kLines = 2000;
  for (int i = 0; i < kLines; ++i) form->list->Add("Hit " + std::to_string(i));
  EXPECT_EQ(added, kLines);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(rows(), kLines + 2);
  // Two initial rows plus 2000 added ones make 2001 the last index, and that row must read "Hit
  // 1999".
  form->list->SetItemIndex(kLines + 1);
  GtkListBoxRow* selected = gtk_list_box_get_selected_row(inner);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(gtk_list_box_row_get_index(selected), kLines + 1);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(selected)))),
               ("Hit " + std::to_string(kLines - 1)).c_str());

  form->list->Clear();
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(gtk_list_box_get_selected_row(inner), nullptr);
  // The counter still holds the 2000 earlier additions, so it is reset to count only the row added
  // after Clear.
  added = 0;
  form->list->Add("After");
  EXPECT_EQ(added, 1);
  EXPECT_EQ(rows(), 1);
}

TEST_F(GtkWindow, ClickOnTheSelectedLineClicksAgain) {
  form->side->Show();
  Settle();
  std::vector<int> clicked;
  form->list->OnClick = [&](TObject*) { clicked.push_back(form->list->ItemIndex()); };
  GtkListBox* inner = InnerList(*form->list);
  // Each click lands on another spot of its line: a pointer asked to move
  // where it already is would keep the synchronous move waiting.
  int spot = 10;
  auto clickRow = [&](int index) {
    GtkWidget* row = GTK_WIDGET(gtk_list_box_get_row_at_index(inner, index));
    // The offset grows before use, so the three clicks land at x 20, 30 and 40, halfway down the
    // row.
    ClickAt(row, spot += 10, gtk_widget_get_allocated_height(row) / 2);
    Settle();
  };
  clickRow(0);
  EXPECT_EQ(clicked, (std::vector<int>{0}));
  clickRow(0);
  EXPECT_EQ(clicked, (std::vector<int>{0, 0})) << "the second click on the selected line was lost";
  clickRow(1);
  EXPECT_EQ(clicked, (std::vector<int>{0, 0, 1})) << "a new selection clicks once";
}

TEST_F(GtkWindow, DisabledButtonHasAGreyCaption) {
  auto* button = form->memo->Parent()->Add<TButton>();
  button->SetBounds(300, 200, 80, 24);
  button->SetCaption("Search");
  Settle();
  // The darkest pixel of the button is its caption's.
  auto darkest = [&] {
    GdkWindow* window = gtk_widget_get_window(ControlWidget(*form));
    // The captured area repeats the button's bounds in the form, so the two must be changed
    // together.
    gtk::GObjectPtr<GdkPixbuf> shot(gdk_pixbuf_get_from_window(window, 300, 200, 80, 24));
    const int channels = gdk_pixbuf_get_n_channels(shot.Get());
    const int stride = gdk_pixbuf_get_rowstride(shot.Get());
    const guchar* pixels = gdk_pixbuf_read_pixels(shot.Get());
    int least = 255;
    for (int y = 4; y < 20; ++y) {
      // Only the first channel is compared, which is enough for grey text. The scan stays 4 pixels
      // away from the top and bottom and 10 from the sides, so a dark border is not mistaken for
      // the caption.
      for (int x = 10; x < 70; ++x) least = std::min<int>(least, pixels[y * stride + x * channels]);
    }
    return least;
  };
  const int enabled = darkest();
  button->SetEnabled(false);
  Settle();
  const int disabled = darkest();
  gtk::SaveScreenshot(*form, (Artifacts() / "gui-ui-disabled-button.png").string());
  EXPECT_LT(enabled, 80);
  // The margin is relative: if the enabled caption measures 30, the disabled one must measure at
  // least 71.
  EXPECT_GT(disabled, enabled + 40) << "the disabled caption is as dark as the enabled one";
}

TEST_F(GtkWindow, ClickOnTheRealButtonReachesItsHandler) {
  int clicks = 0;
  form->buttons[1]->OnClick = [&](TObject*) { ++clicks; };
  GdkWindow* window = gtk_widget_get_window(ControlWidget(*form));
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(window, &originX, &originY);
  const TRect b = form->buttons[1]->BoundsRect();
  // A real pointer click at the button's centre, through the X server.
  const std::string command = "xdotool mousemove --sync " + std::to_string(originX + b.Left + 28) + " " +
                              std::to_string(originY + b.Top + 24) + " click 1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Settle();
  EXPECT_EQ(clicks, 1);
}

TEST_F(GtkWindow, TimerFiresInTheRealLoopAndClosingEndsRun) {
  int ticks = 0;
  form->timer->SetInterval(40);
  form->timer->OnTimer = [&](TObject*) {
    // Closing the form on the third tick is what makes Run return. The exact count checked
    // afterwards also shows that no further tick arrived after the close.
    if (++ticks == 3) form->Close();
  };
  form->timer->SetEnabled(true);
  const gint64 start = g_get_monotonic_time();
  app->Run();
  EXPECT_EQ(ticks, 3);
  // Times are in microseconds: three intervals of 40 ms make 120000, less 5000 of tolerance, so
  // the run must last at least 115 ms.
  EXPECT_GE(g_get_monotonic_time() - start, 3 * 40 * 1000 - 5000);
}

TEST_F(GtkWindow, TimerFiresWhileAMessageBoxIsUp) {
  int ticks = 0;
  form->timer->SetInterval(30);
  form->timer->OnTimer = [&](TObject*) {
    // MessageBox does not return until it is answered, so this handler can answer it only if
    // timers keep firing while the box is up. The first two ticks just count; from the third on,
    // each tick looks for a message dialog among the toplevels.
    if (++ticks < 3) return;
    // Answers the box the way a user would: through its own dialog.
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      if (GTK_IS_MESSAGE_DIALOG(w->data)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_NO);
    }
    g_list_free(windows);
  };
  form->timer->SetEnabled(true);
  const int answer = app->MessageBox("There are still active objects.", "COM Server Warning",
                                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  EXPECT_EQ(answer, IDNO);
  EXPECT_GE(ticks, 3);
}

TEST_F(GtkWindow, ScreenshotShowsGlyphsAndLogo) {
  const char* binary = std::getenv("QUILLBOOK_BINARY_DIR");
  const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-artifacts";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "gui-ui-window.png").string();
  gtk::SaveScreenshot(*form, path);

  GError* error = nullptr;
  gtk::GObjectPtr<GdkPixbuf> shot(gdk_pixbuf_new_from_file(path.c_str(), &error));
  ASSERT_TRUE(shot.Get()) << (error ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(shot.Get()), 700);
  ASSERT_EQ(gdk_pixbuf_get_height(shot.Get()), 420);
  const int channels = gdk_pixbuf_get_n_channels(shot.Get());
  const int stride = gdk_pixbuf_get_rowstride(shot.Get());
  const guchar* pixels = gdk_pixbuf_read_pixels(shot.Get());
  auto at = [&](int x, int y) {
    const guchar* p = pixels + y * stride + x * channels;
    // Packs red into the lowest byte to match the colour constants at the top, and ignores an
    // alpha channel if there is one.
    return static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16);
  };
  std::set<std::uint32_t> colours;
  for (int y = 0; y < 420; y += 3) {
    for (int x = 0; x < 700; x += 3) colours.insert(at(x, y));
  }
  EXPECT_GT(colours.size(), 1u) << "the picture is blank";
  // The logo covers 540 to 700 across the strip, so 620 is its middle.
  EXPECT_EQ(at(620, 25), kLogoBlue) << "the logo at the strip's right end";
  // Each glyph shows its red square; its white surround is transparent, so
  // beside the square there is the strip (or the button's hover face), never
  // the glyph's white.
  int besideOnStrip = 0;
  for (const TSpeedButton* button : form->buttons) {
    const TRect r = button->BoundsRect();
    int redX = -1;
    int redY = -1;
    // Scans row by row and stops at the first exact match, which is the top left corner of the red
    // square. The outer condition ends the search after the row where it was found.
    for (int y = r.Top; y < r.Bottom && redX < 0; ++y) {
      for (int x = r.Left; x < r.Right; ++x) {
        if (at(x, y) == kGlyphRed) {
          redX = x;
          redY = y;
          break;
        }
      }
    }
    ASSERT_GE(redX, 0) << "no glyph in button at " << r.Left;
    // Two pixels left and three down from that corner is still inside the glyph's 4 pixel border,
    // so it would read white if transparency were not applied.
    EXPECT_NE(at(redX - 2, redY + 3), 0xFFFFFFu) << "glyph background drawn at " << r.Left;
    if (at(redX - 2, redY + 3) == kStrip) ++besideOnStrip;
  }
  // One of the three buttons may lie under the pointer and show its hover face, so two matches are
  // enough.
  EXPECT_GE(besideOnStrip, 2);
}

}  // namespace

namespace {

// A borderless window above the others, like a splash picture.
class TopWindow : public TForm {
 public:
  TopWindow() {
    SetBorderStyle(TBorderStyle::bsNone);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetClientWidth(320);
    SetClientHeight(160);
    SetLeft(40);
    SetTop(40);
    SetColor(clFuchsia);
  }
};

TEST_F(GtkWindow, BorderlessWindowTakesItsSizeAndStaysAboveWindowsShownLater) {
  // The fixture's window is the main form; this one comes on top of it.
  auto* top = app->CreateForm<TopWindow>();
  top->Show();
  Settle();
  // A window that cannot be resized still gets exactly the form's size.
  GtkAllocation size;
  gtk_widget_get_allocation(ControlWidget(*top), &size);
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 160);

  // Showing another window again must not cover the stay-on-top one, with
  // or without a window manager to keep it there.
  form->Hide();
  Settle();
  form->Show();
  Settle();
  // What the screen shows inside the stay-on-top window is that window.
  GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 60, 60, 1, 1);
  ASSERT_NE(pixel, nullptr);
  const guchar* rgb = gdk_pixbuf_get_pixels(pixel);
  // Fuchsia is full red and blue without green; the form's grey strip would fail the green check.
  EXPECT_EQ(rgb[0], 0xFF);
  EXPECT_EQ(rgb[1], 0x00);
  EXPECT_EQ(rgb[2], 0xFF);
  g_object_unref(pixel);
}

}  // namespace
