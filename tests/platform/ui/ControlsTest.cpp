/*
 * Drives controls on the headless back end and checks keys, clicks, selection, measuring, colours
 * and form placement. The fixture gives each test a new application and a form to which it adds
 * its controls, so handlers and recorded message boxes start fresh. Input comes through methods
 * that act for the user, such as KeyPress and UserSelect, while plain setters change state from
 * the program's side; several checks turn on that difference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/Bitmap.h"
#include "HeadlessApp.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SpeedButton.h"

namespace {

using namespace platform::ui;

class Controls : public testing::Test {
 protected:
  uitest::HeadlessApp h;
  // Must stay below h, since members are initialised in the order they are declared and this one
  // uses the application. Being the first form created, it is also the main form.
  TForm* form = h.app.CreateForm<TForm>();
};

struct KeyCase {
  const char* name;
  char typed;
  char left;
  int searches;
};

class EditKeys : public Controls, public testing::WithParamInterface<KeyCase> {};

TEST_P(EditKeys, EnterIsSwallowedOtherKeysPass) {
  auto* edit = form->Add<TEdit>();
  int searches = 0;
  // The key comes by reference, so setting it to 0 is how a handler swallows it: KeyPress then
  // returns 0 for Enter, while 'a' comes back unchanged.
  edit->OnKeyPress = [&](TObject*, char& key) {
    if (key == 13) {
      ++searches;
      key = 0;
    }
  };
  EXPECT_EQ(edit->KeyPress(GetParam().typed), GetParam().left);
  EXPECT_EQ(searches, GetParam().searches);
}

INSTANTIATE_TEST_SUITE_P(Controls, EditKeys,
                         testing::Values(KeyCase{"Enter", 13, 0, 1}, KeyCase{"Letter", 'a', 'a', 0},
                                         KeyCase{"Backspace", 8, 8, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, KeyHandlerThatFailsLeavesTheKeyAndShowsTheError) {
  auto* edit = form->Add<TEdit>();
  edit->OnKeyPress = [](TObject*, char&) { throw std::runtime_error("bad key"); };
  // The exception does not leave KeyPress. It ends in one message box, and the key stays as typed
  // because the handler threw before changing it.
  EXPECT_EQ(edit->KeyPress('q'), 'q');
  EXPECT_EQ(h.backend->MessageBoxes().size(), 1u);
}

TEST_F(Controls, ListBoxMeasuresInItsOwnFont) {
  auto* list = form->Add<TListBox>();
  TFont big = list->Font();
  big.Height = 20;
  list->SetFont(big);
  const int charWidth = headless::HeadlessBackend::CharWidth(big);
  EXPECT_EQ(list->TextWidth("Chapterx"), 8 * charWidth);
  // The form keeps its own font, so equal widths would mean that the list ignored SetFont.
  EXPECT_NE(list->TextWidth("Chapterx"), form->TextWidth("Chapterx"));
}

TEST_F(Controls, ListBoxSelectionAndClick) {
  auto* list = form->Add<TListBox>();
  std::vector<int> clicked;
  // The handler reads ItemIndex, so the new selection must already be stored when OnClick runs.
  list->OnClick = [&](TObject*) { clicked.push_back(list->ItemIndex()); };
  list->Add("one");
  list->Add("two");
  list->UserSelect(1);
  list->SetItemIndex(0);
  EXPECT_EQ(clicked, std::vector<int>{1}) << "only the user's selection clicks";
  // An index past the end clears the selection instead of being clamped: with two lines, 7 reads
  // back as -1.
  list->SetItemIndex(7);
  EXPECT_EQ(list->ItemIndex(), -1);
  list->SetItemIndex(1);
  list->Clear();
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(Controls, ClickOnTheSelectedLineClicksAgain) {
  auto* list = form->Add<TListBox>();
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  list->UserReselect();
  EXPECT_EQ(clicks, 0) << "no line is selected";
  list->Add("one");
  list->UserSelect(0);
  list->UserReselect();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(list->ItemIndex(), 0);
}

// A back end's list peer, reduced to what it pays: one row made for each
// line it has not shown yet, all rows made again when the list changed as
// a whole.
class RowCountingPeer : public ControlPeer {
 public:
  explicit RowCountingPeer(TListBox& list) : m_list(list) {}
  void Changed(TChange what) override {
    // Forgetting what was shown makes the loop below build every row again. After an append
    // m_shown still holds the old count, so with three lines shown and one added the loop runs
    // once.
    if (what == TChange::Items) m_shown = 0;
    if (what != TChange::Items && what != TChange::ItemsAppended) return;
    for (; m_shown < m_list.Count(); ++m_shown) ++rowsMade;
  }
  // Static, so the test can read it without a pointer to the peer its factory made. It counts
  // across peers, so a test must reset it first.
  static inline int rowsMade = 0;

 private:
  TListBox& m_list;
  int m_shown = 0;
};

class EmptyPeer : public ControlPeer {
 public:
  void Changed(TChange) override {}
};

TEST_F(Controls, AddingLinesTellsThePeerOfTheNewLinesOnly) {
  h.backend->RegisterPeerFactory("Form", [](TControl&) { return std::make_unique<EmptyPeer>(); });
  h.backend->RegisterPeerFactory(
      "ListBox", [](TControl& control) { return std::make_unique<RowCountingPeer>(static_cast<TListBox&>(control)); });
  // The fixture's form was created before the factories were registered, so the test needs a
  // second one whose controls get these peers.
  auto* shown = h.app.CreateForm<TForm>();
  auto* list = shown->Add<TListBox>();
  ASSERT_NE(list->Peer(), nullptr);
  RowCountingPeer::rowsMade = 0;
  constexpr int kLines = 10000;
  for (int i = 0; i < kLines; ++i) list->Add("hit " + std::to_string(i));
  // Rebuilding the list on each Add would make 1 + 2 + ... + 10000 = 50,005,000 rows instead of
  // 10,000.
  EXPECT_EQ(RowCountingPeer::rowsMade, kLines);
  // Selecting, restyling and scrolling make no rows; clearing starts over.
  list->SetItemIndex(kLines - 1);
  list->SetItemHeight(15);
  list->SetScrollWidth(300);
  EXPECT_EQ(RowCountingPeer::rowsMade, kLines);
  list->Clear();
  list->Add("again");
  EXPECT_EQ(RowCountingPeer::rowsMade, kLines + 1);
}

struct DialogKeyCase {
  const char* name;
  char key;
  bool defaultVisible;
  int defaultClicks;
  int cancelClicks;
};

class DialogKeys : public Controls, public testing::WithParamInterface<DialogKeyCase> {};

TEST_P(DialogKeys, ReachTheDefaultAndCancelButtons) {
  const DialogKeyCase& c = GetParam();
  auto* panel = form->Add<TPanel>();
  // The default button sits inside a panel and the cancel button directly on the form, so the
  // search for them has to go below the form's own children.
  auto* ok = panel->Add<TButton>();
  auto* cancel = form->Add<TButton>();
  ok->SetDefault(true);
  ok->SetVisible(c.defaultVisible);
  cancel->SetCancel(true);
  int okClicks = 0;
  int cancelClicks = 0;
  ok->OnClick = [&](TObject*) { ++okClicks; };
  cancel->OnClick = [&](TObject*) { ++cancelClicks; };
  EXPECT_EQ(form->DialogKey(c.key), c.defaultClicks + c.cancelClicks > 0);
  EXPECT_EQ(okClicks, c.defaultClicks);
  EXPECT_EQ(cancelClicks, c.cancelClicks);
}

INSTANTIATE_TEST_SUITE_P(Controls, DialogKeys,
                         testing::Values(DialogKeyCase{"Enter", 13, true, 1, 0},
                                         DialogKeyCase{"Escape", 27, true, 0, 1},
                                         // A hidden default button takes no key.
                                         DialogKeyCase{"EnterWithTheDefaultHidden", 13, false, 0, 0},
                                         DialogKeyCase{"OtherKey", 'a', true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, LabelIsAsWideAsItsText) {
  auto* label = form->Add<TLabel>();
  label->SetCaption("Search results:");
  EXPECT_EQ(label->Width(), form->TextWidth("Search results:"));
  label->SetCaption("");
  EXPECT_EQ(label->Width(), 0);
}

TEST_F(Controls, PictureWithAutoSizeTakesThePictureWidth) {
  auto* panel = form->Add<TPanel>();
  panel->SetBounds(0, 0, 600, 50);
  auto* image = panel->Add<TImage>();
  image->SetBounds(0, 0, 200, 48);
  image->SetAlign(TAlign::alRight);
  image->SetAutoSize(true);
  TBitmap logo;
  logo.LoadFromBytes(testsupport::MakeSolidBmp(120, 30, 0));
  image->SetPicture(logo);
  // Docked right in a panel 600 wide, a picture 120 wide starts at 600 - 120 = 480. Auto size
  // decides only the width here; docking stretches the height to the panel's 50 instead of the
  // picture's 30.
  EXPECT_EQ(image->BoundsRect(), (TRect{480, 0, 600, 50})) << "its height follows the strip";
  image->SetPicture(TBitmap());
  EXPECT_EQ(image->Width(), 120) << "an empty picture keeps the width";
}

TEST_F(Controls, DisabledControlIgnoresClicks) {
  auto* button = form->Add<TSpeedButton>();
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  button->SetEnabled(false);
  button->Click();
  button->SetEnabled(true);
  button->Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, MemoText) {
  auto* memo = form->Add<TMemo>();
  memo->Add("");
  memo->Add("Title");
  memo->Add("");
  // Lines are joined by a newline, with none added after the last, so three lines give two
  // newlines.
  EXPECT_EQ(memo->Text(), "\nTitle\n");
  memo->Clear();
  EXPECT_TRUE(memo->Lines().empty());
}

TEST_F(Controls, FindControlReachesGrandchildren) {
  auto* panel = form->Add<TPanel>();
  auto* inner = panel->Add<TLabel>();
  inner->SetName("Label3");
  EXPECT_EQ(form->FindControl("Label3"), inner);
  EXPECT_EQ(form->FindControl("nothing"), nullptr);
  EXPECT_EQ(inner->Form(), form);
}

TEST_F(Controls, CursorAndControlKeyComeFromTheBackEnd) {
  h.app.SetCursor(TCursor::crHourGlass);
  EXPECT_EQ(h.backend->CurrentCursor(), TCursor::crHourGlass);
  h.app.SetCursor(TCursor::crDefault);
  EXPECT_EQ(h.backend->CurrentCursor(), TCursor::crDefault);
  // A key that is held down shows in the sign of the result, so the test compares with 0 and not
  // with an exact value.
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  h.backend->SetControlKeyDown(true);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetKeyState(0x10), 0) << "other keys read as up";
}

struct ColorCase {
  const char* name;
  TColor color;
  std::uint32_t rgb;
};

class Colors : public Controls, public testing::WithParamInterface<ColorCase> {};

TEST_P(Colors, ResolveThroughThePalette) {
  // Palette entry 15 is the one behind clBtnFace. Fixed colours pass through without the palette,
  // clWindow keeps its default, and an unknown system number gives 0.
  h.backend->MutablePalette().Set(15, 0x336699);
  EXPECT_EQ(ColorToRGB(GetParam().color, h.backend->Palette()), GetParam().rgb);
}

INSTANTIATE_TEST_SUITE_P(Controls, Colors,
                         testing::Values(ColorCase{"Fixed", clRed, 0x0000FF}, ColorCase{"Integer", 0x00FF0000, 0xFF0000},
                                         ColorCase{"SystemFromTheme", clBtnFace, 0x336699},
                                         ColorCase{"SystemDefault", clWindow, 0xFFFFFF},
                                         ColorCase{"UnknownSystemNumber", SystemColor(99), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, FormGeometry) {
  form->SetBounds(0, 0, 400, 300);
  form->CenterOnScreen();
  // These numbers follow from a screen of 1024 by 768: (1024 - 400) / 2 = 312 and (768 - 300) / 2
  // = 234.
  EXPECT_EQ(form->BoundsRect(), (TRect{312, 234, 712, 534}));
  form->SetWindowState(TWindowState::wsMaximized);
  EXPECT_EQ(form->BoundsRect(), h.backend->ScreenRect());
  // Returning to normal brings back the bounds from before maximizing, so they have to be kept
  // apart from the current ones.
  form->SetWindowState(TWindowState::wsNormal);
  EXPECT_EQ(form->BoundsRect(), (TRect{312, 234, 712, 534}));
}

TEST_F(Controls, DialogCentresOverTheMainFormWhenShown) {
  form->SetBounds(100, 100, 600, 400);
  auto* dialog = h.app.CreateForm<TForm>();
  dialog->SetBounds(0, 0, 200, 100);
  dialog->SetPosition(TPosition::poMainFormCenter);
  dialog->Show();
  // The main form's centre is at (400, 300), so a dialog of 200 by 100 starts at 400 - 100 = 300
  // and 300 - 50 = 250.
  EXPECT_EQ(dialog->BoundsRect(), (TRect{300, 250, 500, 350}));
}

}  // namespace
