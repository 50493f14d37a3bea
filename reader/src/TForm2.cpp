/*
 * Lays out the About dialog hidden, with no captions or text of its own, and finds it again for
 * the reader window, which fills in both captions and the memo before each ShowModal.
 */
#include "reader/TForm2.h"

#include <stdexcept>

#include "platform/ui/Application.h"

namespace Unit2 {

namespace ui = platform::ui;

TForm2::TForm2() {
  SetName("Form2");
  SetBorderStyle(ui::TBorderStyle::bsDialog);
  SetBorderIcons(ui::TBorderIcons{true, false, false});
  SetPosition(ui::TPosition::poMainFormCenter);
  SetClientWidth(326);
  SetClientHeight(310);

  Bevel1 = Add<ui::TBevel>();
  Bevel1->SetName("Bevel1");
  Bevel1->SetBounds(8, 6, 297, 11);

  aboutms = Add<ui::TMemo>();
  aboutms->SetName("aboutms");
  aboutms->SetBounds(8, 8, 313, 217);
  aboutms->SetReadOnly(true);
  aboutms->SetBordered(false);
  aboutms->SetAlignment(ui::TAlignment::taCenter);
  aboutms->SetVerticalScrollBar(true);
  aboutms->SetTabStop(false);
  aboutms->SetWantReturns(false);
  ui::TFont memoFont;
  memoFont.Height = 13;
  aboutms->SetFont(memoFont);

  Bevel8 = Add<ui::TBevel>();
  Bevel8->SetName("Bevel8");
  Bevel8->SetBounds(8, 230, 297, 11);

  Button1 = Add<ui::TButton>();
  Button1->SetName("Button1");
  Button1->SetBounds(139, 280, 57, 25);
  // The one button answers Enter and Esc, as a dialog's OK and Cancel do.
  Button1->SetDefault(true);
  Button1->SetCancel(true);
  Button1->OnClick = [this](ui::TObject*) { Close(); };

  SetVisible(false);
}

// Searches the application's form list, so the dialog must be in that list before the first call;
// with no match this throws rather than making one. The reference is to the listed form itself, so
// text set through it stays until replaced.
TForm2& Form2() {
  for (const auto& form : ui::Application().Forms()) {
    // A form of another type casts to null and is passed over.
    if (auto* about = dynamic_cast<TForm2*>(form.get())) return *about;
  }
  throw std::logic_error("the About dialog has not been made");
}

}  // namespace Unit2
