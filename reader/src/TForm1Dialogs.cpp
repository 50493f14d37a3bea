// The About dialog, the logo link, printing, the Exit button and the hooks
// through which the window steers the browser.
#include <string>

#include "archive/FolderMode.h"
#include "platform/ui/Keyboard.h"
#include "reader/ReaderState.h"
#include "reader/TForm1.h"
#include "reader/TForm2.h"

namespace Unit1 {

namespace ui = platform::ui;

void TForm1::SpeedButton7Click(ui::TObject*) {
  display::TEmbeddedWB& browser = Browser();
  // A single blank each, so that the printed margins carry no text.
  browser.PrintOptions().Header.assign(1, ' ');
  browser.PrintOptions().Footer.assign(1, ' ');
  browser.Print();
}

void TForm1::SpeedButton8Click(ui::TObject*) {
  Unit2::TForm2& about = Unit2::Form2();
  about.Button1->SetCaption(SpeedButton10->Hint());
  about.SetCaption(SpeedButton(8)->Caption());
  about.aboutms->Clear();
  about.aboutms->Add("");
  const settings::TBookSettings& book = ReaderState().bookSettings;
  for (const std::string* text : {&book.title, &book.enumber, &book.author, &book.web, &book.email, &book.about}) {
    if (text->empty()) continue;
    about.aboutms->Add(*text);
    about.aboutms->Add("");
  }
  about.ShowModal();
}

void TForm1::SpeedButton9Click(ui::TObject*) { Close(); }

void TForm1::Image1Click(ui::TObject*) {
  const std::string& link = ReaderState().bookSettings.logoURL;
  if (!link.empty()) SimExe::OpenDocument(link);
}

void TForm1::FormShow(ui::TObject*) {
  if (m_browser) m_browser->SetFocusToDoc();
}

void TForm1::webbrowser1DocumentComplete(const void*, const platform::system::WideString&) {
  if (m_browser) m_browser->SetFocusToDoc();
}

display::HResult TForm1::webbrowser1ShowContextMenu(std::uint32_t, const display::TPoint&, const void*, const void*) {
  return FeatureIs(11, '1') ? platform::browser::kOk : platform::browser::kFalse;
}

display::HResult TForm1::webbrowser1TranslateAccelerator(const platform::browser::KeyMessage&, const void*,
                                                         std::uint32_t) {
  // The key state of the message being handled, as the window system
  // reports it; the message itself is not looked at.
  return ui::GetKeyState(ui::VK_CONTROL) < 0 ? platform::browser::kOk : platform::browser::kFalse;
}

}  // namespace Unit1
