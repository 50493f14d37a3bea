#pragma once

#include <vector>

#include "platform/system/Text.h"
#include "settings/BookSettings.h"

namespace Unit1 {

// The reader window's program-level state: filled once by FormCreate and
// read by every later page operation; released when the program ends.
struct TReaderState {
  settings::TBookSettings bookSettings;
  // Followed by an entry name, the address of that entry for the browser.
  platform::system::WideString pageUrlPrefix;
  // What the browser's location carries in front of an entry name of the book.
  platform::system::WideString locationPrefix;
  // List mode only.
  std::vector<platform::system::AnsiString> pageList;
  int listPosition = 0;
  int listCount = 0;
  // Empty unless the bookmark switch is on and a bookmark was stored.
  platform::system::AnsiString storedBookmark;
  // Entry names of the last all-pages search, one per line of the result
  // list, at the same index.
  std::vector<platform::system::AnsiString> searchHits;
};

TReaderState& ReaderState();

// Whether the book's feature string holds flag at position (from 1).
bool FeatureIs(int position, char flag);

// Whether a book of these settings opens in folder mode (its pages written
// into a temporary folder) rather than served from the book.
bool OpensInFolderMode(const settings::TBookSettings& book);

// The module's finalisation: the kept texts and the references of the
// book's namespace registration are released.
void FinalizeModule();

}  // namespace Unit1
