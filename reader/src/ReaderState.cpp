#include "reader/ReaderState.h"

#include "archive/FolderMode.h"
#include "display/BookNamespace.h"

namespace Unit1 {

TReaderState& ReaderState() {
  static TReaderState state;
  return state;
}

bool FeatureIs(int position, char flag) { return ReaderState().bookSettings.FeatureAt(position) == flag; }

bool OpensInFolderMode(const settings::TBookSettings& book) { return book.FeatureAt(18) == '1'; }

void FinalizeModule() {
  // Pages begun ahead for a window that never took them over.
  SimExe::AbandonBegunExtraction();
  ReaderState() = TReaderState{};
  eProtocol::ReleaseBookNamespace();
}

}  // namespace Unit1
