#include "reader/ReaderState.h"

#include "display/BookNamespace.h"

namespace Unit1 {

TReaderState& ReaderState() {
  static TReaderState state;
  return state;
}

void FinalizeModule() {
  ReaderState() = TReaderState{};
  eProtocol::ReleaseBookNamespace();
}

}  // namespace Unit1
