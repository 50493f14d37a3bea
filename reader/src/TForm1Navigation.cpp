// Back, Next, Reload, Home and Stop, the page list and the slideshow.
#include <string>

#include "ReaderText.h"
#include "archive/EntryNameEscaping.h"
#include "platform/system/CodePage.h"
#include "platform/system/Paths.h"
#include "reader/ReaderState.h"
#include "reader/TForm1.h"
#include "settings/Trim.h"

namespace Unit1 {

using platform::system::AnsiToWide;
using platform::system::WideToAnsi;
using platform::system::WideToPath;
namespace ui = platform::ui;

namespace {

bool FolderMode() { return OpensInFolderMode(ReaderState().bookSettings); }
bool ListMode() { return FeatureIs(20, '1'); }
bool Slideshow() { return FeatureIs(27, '1'); }

}  // namespace

void TForm1::NavigateToEntry(const platform::system::AnsiString& name) {
  NavigateToPage(std::string(settings::Trim(name)));
}

void TForm1::NavigateToPage(const platform::system::AnsiString& name) {
  const platform::system::WideString url = ReaderState().pageUrlPrefix + AnsiToWide(name);
  if (FolderMode()) {
    // A path in folder mode, as 8-bit navigation takes it: UTF-8 on every
    // system (the 8-bit code page has no form for many users' temporary
    // folders).
    Browser().Navigate2(platform::system::WideToCodePage(url, "UTF-8"), 0, 0, 0, 0);
  } else {
    Browser().Navigate(url);
  }
}

namespace {

// The entry name a location names once the location prefix is gone: the
// query and the fragment cut off and every escape decoded, in the form the
// archive stores it under (a name it cannot hold is stored escaped).
std::string ListKey(const std::string& name) { return archive::EscapedEntryName(name); }

std::string LocationEntryName(const std::string& rest) {
  return platform::system::DecodeUrlEscapes(rest.substr(0, rest.find_first_of("?#")));
}

}  // namespace

void TForm1::SyncListPosition() {
  TReaderState& state = ReaderState();
  const std::string location = WideToAnsi(Browser().LocationURL());
  const std::string name = ListKey(LocationEntryName(RemoveAll(location, WideToAnsi(state.locationPrefix))));
  int found = -1;
  for (std::size_t i = 0; i < state.pageList.size(); ++i) {
    if (SameTextLocale(ListKey(state.pageList[i]), name)) {
      found = static_cast<int>(i);
      break;
    }
  }
  // The page on screen sets the position wherever it is in the list, the
  // first line included; elsewhere the stored position stays.
  if (found >= 0) state.listPosition = found;
}

void TForm1::listaNext() {
  TReaderState& state = ReaderState();
  // Without list mode there is no page list to step through; a slideshow
  // tick then does nothing.
  if (state.pageList.empty() || state.listCount <= 0) return;
  SyncListPosition();
  if (state.listPosition < state.listCount - 1) {
    ++state.listPosition;
  } else {
    state.listPosition = 0;
  }
  NavigateToEntry(state.pageList.at(static_cast<std::size_t>(state.listPosition)));
}

void TForm1::listaBack() {
  TReaderState& state = ReaderState();
  if (state.pageList.empty() || state.listCount <= 0) return;
  SyncListPosition();
  if (state.listPosition == 0) {
    state.listPosition = state.listCount - 1;
  } else {
    --state.listPosition;
  }
  NavigateToEntry(state.pageList.at(static_cast<std::size_t>(state.listPosition)));
}

void TForm1::SpeedButton1Click(ui::TObject*) {
  if (Slideshow()) {
    Timer1->SetEnabled(true);
  } else if (ListMode()) {
    listaBack();
  } else {
    Browser().GoBack();
  }
}

void TForm1::SpeedButton2Click(ui::TObject*) {
  if (Slideshow()) {
    Timer1->SetEnabled(true);
  } else if (ListMode()) {
    listaNext();
  } else {
    Browser().GoForward();
  }
}

void TForm1::SpeedButton3Click(ui::TObject*) { Browser().Refresh(); }

void TForm1::SpeedButton4Click(ui::TObject*) {
  TReaderState& state = ReaderState();
  std::string name = state.bookSettings.home;
  if (ListMode() && !state.pageList.empty()) {
    state.listPosition = 0;
    name = std::string(settings::Trim(state.pageList.front()));
  }
  NavigateToPage(name);
}

void TForm1::SpeedButton5Click(ui::TObject*) {
  Browser().Stop();
  if (Slideshow()) Timer1->SetEnabled(false);
}

void TForm1::Timer1Timer(ui::TObject*) { listaNext(); }

void TForm1::webbrowser1CommandStateChange(std::int32_t command, bool enable) {
  if (!FeatureIs(20, '0')) return;
  if (command == platform::browser::kCommandForward) SpeedButton(2)->SetEnabled(enable);
  if (command == platform::browser::kCommandBack) SpeedButton(1)->SetEnabled(enable);
}

}  // namespace Unit1
