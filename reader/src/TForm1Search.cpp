// The search panel: find on the page on screen, or search every page of the
// book and list the pages found by title.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <system_error>

#include "PageSearch.h"
#include "ReaderText.h"
#include "archive/SimExe.h"
#include "platform/system/TickCount.h"
#include "platform/ui/Application.h"
#include "reader/ReaderState.h"
#include "reader/TForm1.h"
#include "settings/Trim.h"

namespace Unit1 {

namespace ui = platform::ui;

namespace {

// Longest time the all-pages search goes without processing the window's
// messages: well inside what a user notices as a delay, and long enough
// that the processing costs nothing next to the scan.
constexpr std::uint32_t kSearchMessagePumpMs = 15;

constexpr char kEnter = 13;

}  // namespace

void TForm1::SpeedButton6Click(ui::TObject*) {
  Splitter1->SetVisible(true);
  Panel2->SetVisible(true);
}

void TForm1::SpeedButton10Click(ui::TObject*) {
  Panel2->SetVisible(false);
  Splitter1->SetVisible(false);
}

void TForm1::Splitter1Moved(ui::TObject*) {
  const int left = Splitter1->Left();
  Edit1->SetWidth(left - 21);
  Button1->SetLeft(left - 72);
  SpeedButton10->SetLeft(left - 28);
  Bevel1->SetWidth(left - 21);
  Bevel2->SetWidth(left - 21);
  Bevel3->SetWidth(left - 21);
}

// The find dialog starts with the words typed for the all-pages search.
void TForm1::Button2Click(ui::TObject*) { Browser().ShowFindDialog(std::string(settings::Trim(Edit1->Text()))); }

void TForm1::Edit1KeyPress(ui::TObject* sender, char& key) {
  if (key != kEnter) return;
  // Swallowed first, so that a failing search does not leave the key to
  // the text box either.
  key = 0;
  Button1Click(sender);
}

void TForm1::Button1Click(ui::TObject*) {
  const std::string query(settings::Trim(LowerCaseAscii(Edit1->Text())));
  if (query.empty()) return;

  TReaderState& state = ReaderState();
  state.searchHits.clear();
  Button1->SetEnabled(false);
  ListBox1->Clear();
  m_widestHit = 0;
  ui::TApplication& app = ui::Application();
  app.SetCursor(ui::TCursor::crHourGlass);
  Label3->SetCaption("Searching...");

  std::exception_ptr failure;
  try {
    if (SimExe::SelfImage().empty()) SimExe::LoadSelfImage();
    // The walk processes the window's messages as it goes, so other
    // handlers (a nested search among them) run in the middle of it; hits
    // go to whatever lists are current when they are found. Processing them
    // at literally every byte would make a search of a book of hundreds of
    // megabytes take minutes, so they are processed before the first byte
    // and then whenever the clock says it is time; the walk asks after
    // every block of bytes and before every page. A close request taken
    // there ends the walk at once.
    bool firstStep = true;
    std::uint32_t lastPump = 0;
    // Pages are inflated and searched on other cores ahead of the walk; the
    // walk takes their outcomes in its own order, so hits, titles, errors
    // and what a nested search sees are as when it does all on its own.
    std::unique_ptr<TPagesAhead> ahead;
    if (SearchHelpers > 0) {
      try {
        ahead = std::make_unique<TPagesAhead>(query, SearchHelpers);
      } catch (const std::system_error&) {
        // No threads to be had: the walk does all on its own.
      }
    }
    SimExe::ScanEntryNames(
        [&](const std::string& name) {
          if (!IsSearchedPage(name)) return;
          const TPageFind found = ahead ? ahead->Take(name) : SearchPage(name, query);
          if (found.hit) AddHit(name, found.title);
        },
        [&app, &firstStep, &lastPump] {
          const std::uint32_t now = platform::system::GetTickCount();
          if (firstStep || static_cast<std::uint32_t>(now - lastPump) >= kSearchMessagePumpMs) {
            firstStep = false;
            app.ProcessMessages();
            lastPump = platform::system::GetTickCount();
          }
          return !app.Terminated();
        });
  } catch (...) {
    failure = std::current_exception();
  }

  Button1->SetEnabled(true);
  app.SetCursor(ui::TCursor::crDefault);
  Label3->SetCaption(std::to_string(ListBox1->Count()) + " Pages found");
  SetScrollbar();
  if (failure) std::rethrow_exception(failure);
}

// Each line is measured once, as it comes, so that a list of thousands of
// hits is not measured again line by line when the search ends.
void TForm1::AddHit(const std::string& name, const std::string& title) {
  ListBox1->Add(title);
  ReaderState().searchHits.push_back(name);
  m_widestHit = std::max(m_widestHit, ListBox1->TextWidth(title + "x"));
}

void TForm1::SetScrollbar() { ListBox1->SetScrollWidth(m_widestHit); }

void TForm1::ListBox1Click(ui::TObject*) {
  const int index = ListBox1->ItemIndex();
  const auto& hits = ReaderState().searchHits;
  if (index < 0 || index >= static_cast<int>(hits.size())) return;
  NavigateToEntry(hits[static_cast<std::size_t>(index)]);
}

}  // namespace Unit1
