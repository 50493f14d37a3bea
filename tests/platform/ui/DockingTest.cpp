/*
 * Checks the rectangles that docking gives to a form's controls as the form is resized or reframed
 * and as parts are shown, hidden or dragged. Controls docked to an edge take their strips first
 * and the client-docked one gets what is left, so one change moves its neighbours. The tests read
 * the new bounds straight after a setter, with no layout call between.
 */
#include <gtest/gtest.h>

#include "HeadlessApp.h"
#include "platform/ui/Image.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/Splitter.h"

namespace {

using namespace platform::ui;

// The reader window's layout: a toolbar with a logo at its right end, a
// hidden search panel with its splitter, and a page area filling the rest.
class ReaderLayout : public TForm {
 public:
  ReaderLayout() {
    SetBorderStyle(TBorderStyle::bsNone);
    SetBounds(0, 0, 800, 600);
    toolbar = Add<TPanel>();
    // Docking keeps only the size across the edge: the toolbar's height of 50 and, further down,
    // the logo's width of 200. The other numbers give way to the parent's area.
    toolbar->SetBounds(0, 0, 100, 50);
    toolbar->SetAlign(TAlign::alTop);
    logo = toolbar->Add<TImage>();
    logo->SetBounds(0, 0, 200, 48);
    logo->SetAlign(TAlign::alRight);
    button = toolbar->Add<TSpeedButton>();
    button->SetBounds(58, 1, 57, 48);
    side = Add<TPanel>();
    side->SetBounds(0, 0, 185, 100);
    side->SetBorderWidth(2);
    // A hidden control takes no room, so the page covers this panel's place until it is shown.
    side->Hide();
    side->SetAlign(TAlign::alLeft);
    status = side->Add<TPanel>();
    status->SetHeight(18);
    status->SetAlign(TAlign::alBottom);
    list = side->Add<TListBox>();
    list->SetAlign(TAlign::alClient);
    splitter = Add<TSplitter>();
    // The splitter docks to the left edge without a SetAlign of its own.
    splitter->SetBounds(185, 0, 7, 100);
    splitter->SetMinSize(163);
    splitter->Hide();
    page = Add<TPanel>();
    page->SetAlign(TAlign::alClient);
  }
  TPanel* toolbar;
  TImage* logo;
  TSpeedButton* button;
  TPanel* side;
  TPanel* status;
  TListBox* list;
  TSplitter* splitter;
  TPanel* page;
};

class Docking : public testing::Test {
 protected:
  uitest::HeadlessApp h;
  ReaderLayout* form = h.app.CreateForm<ReaderLayout>();
};

TEST_F(Docking, ToolbarSpansTheTopAndLogoSitsAtItsRightEnd) {
  EXPECT_EQ(form->toolbar->BoundsRect(), (TRect{0, 0, 800, 50}));
  EXPECT_EQ(form->logo->BoundsRect(), (TRect{600, 0, 800, 50}));
  // Undocked controls keep their own place.
  EXPECT_EQ(form->button->BoundsRect(), (TRect{58, 1, 115, 49}));
  EXPECT_EQ(form->page->BoundsRect(), (TRect{0, 50, 800, 600}));
}

TEST_F(Docking, ShowingSplitterThenPanelPutsThePanelAtTheEdge) {
  form->splitter->Show();
  EXPECT_EQ(form->splitter->BoundsRect(), (TRect{0, 50, 7, 600}));
  form->side->Show();
  EXPECT_EQ(form->side->BoundsRect(), (TRect{0, 50, 185, 600}));
  // Alone, the splitter sat at the edge. The panel now takes 0 to 185 and pushes it on to 185 to
  // 192, where the page begins.
  EXPECT_EQ(form->splitter->BoundsRect(), (TRect{185, 50, 192, 600}));
  EXPECT_EQ(form->page->BoundsRect(), (TRect{192, 50, 800, 600}));
  // Inside the panel the border width keeps 2 pixels free on every side.
  EXPECT_EQ(form->status->BoundsRect(), (TRect{2, 530, 183, 548}));
  EXPECT_EQ(form->list->BoundsRect(), (TRect{2, 2, 183, 530}));

  form->side->Hide();
  form->splitter->Hide();
  EXPECT_EQ(form->page->BoundsRect(), (TRect{0, 50, 800, 600}));
  form->splitter->Show();
  form->side->Show();
  EXPECT_EQ(form->splitter->Left(), 185) << "hiding and showing again keeps the order";
}

TEST_F(Docking, HidingTheToolbarLetsThePageReachTheTop) {
  form->toolbar->Hide();
  EXPECT_EQ(form->page->BoundsRect(), (TRect{0, 0, 800, 600}));
}

TEST_F(Docking, ResizingTheFormRedocksEverything) {
  form->SetBounds(0, 0, 640, 480);
  EXPECT_EQ(form->toolbar->BoundsRect(), (TRect{0, 0, 640, 50}));
  EXPECT_EQ(form->logo->BoundsRect(), (TRect{440, 0, 640, 50}));
  EXPECT_EQ(form->page->BoundsRect(), (TRect{0, 50, 640, 480}));
}

TEST_F(Docking, FramedFormDocksInsideItsClientArea) {
  form->SetBorderStyle(TBorderStyle::bsSizeable);
  // The extents are asked of the back end because the frame is its own. A form's bounds include
  // the frame, while docking works with the area inside it.
  const TFrameExtents frame = h.backend->FrameExtents(TBorderStyle::bsSizeable);
  EXPECT_EQ(form->ClientWidth(), 800 - frame.Left - frame.Right);
  EXPECT_EQ(form->page->BoundsRect(),
            (TRect{0, 50, 800 - frame.Left - frame.Right, 600 - frame.Top - frame.Bottom}));
  // Setting the client width changes the outer width by the frame and docks again, so the toolbar
  // follows at once.
  form->SetClientWidth(500);
  EXPECT_EQ(form->Width(), 500 + frame.Left + frame.Right);
  EXPECT_EQ(form->toolbar->Width(), 500);
}

struct SplitterCase {
  const char* name;
  int position;
  int expectedWidth;
};

class SplitterMove : public Docking, public testing::WithParamInterface<SplitterCase> {};

TEST_P(SplitterMove, ResizesThePanelWithinItsLimits) {
  form->splitter->Show();
  form->side->Show();
  // Stays -1 if OnMoved never runs, which then fails the check below.
  int movedAt = -1;
  form->splitter->OnMoved = [&](TObject*) { movedAt = form->splitter->Left(); };
  form->splitter->MoveTo(GetParam().position);
  EXPECT_EQ(form->side->Width(), GetParam().expectedWidth);
  // The panel starts at 0, so its width and the splitter's Left are the same number. The page
  // begins 7 further on, after the splitter itself.
  EXPECT_EQ(form->splitter->Left(), GetParam().expectedWidth);
  EXPECT_EQ(movedAt, GetParam().expectedWidth) << "OnMoved sees the new place";
  EXPECT_EQ(form->page->Left(), GetParam().expectedWidth + 7);
}

// The upper limit depends on the form's width: 800 less 7 for the splitter and 163 for the page is
// 630, so a move to 2000 stops there.
INSTANTIATE_TEST_SUITE_P(Docking, SplitterMove,
                         testing::Values(SplitterCase{"Wider", 250, 250}, SplitterCase{"AtMinimum", 163, 163},
                                         // No snapping shut: the panel stops at the minimum.
                                         SplitterCase{"BelowMinimum", 20, 163},
                                         // The rest of the window keeps the minimum too.
                                         SplitterCase{"PastTheRightEdge", 2000, 800 - 7 - 163}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
