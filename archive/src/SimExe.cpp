#include "archive/SimExe.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "MarkerScan.h"
#include "archive/EntryIndex.h"
#include "archive/EntryMarkers.h"
#include "archive/Inflate.h"
#include "platform/system/FileImage.h"
#include "platform/system/ProgramFile.h"
#include "platform/system/Text.h"

namespace SimExe {
namespace {

// The self image and the index of its markers. The bytes come from a file
// (mapped read-only where it can be) or from a caller.
struct SelfImageState {
  std::unique_ptr<platform::system::TFileImage> file;
  std::string givenBytes;
  std::string_view view;
  // Built on the first lookup after each load, so that a program that only
  // scans never pays for it.
  std::unique_ptr<EntryIndex> index;
};

SelfImageState& State() {
  static SelfImageState state;
  return state;
}

// Drops the image and its index, whatever they came from.
void ClearState(SelfImageState& state) {
  state.index.reset();
  state.view = {};
  state.file.reset();
  state.givenBytes.clear();
  state.givenBytes.shrink_to_fit();
}

void EnsureLoaded() {
  if (State().view.empty()) LoadSelfImage();
}

}  // namespace

void LoadSelfImage() { LoadSelfImageFrom(platform::system::ProgramFilePath()); }

void LoadSelfImageFrom(const std::string& path) {
  // A book of hundreds of megabytes is read page by page as it is used. A
  // failed load leaves the image as it was.
  std::unique_ptr<platform::system::TFileImage> file = platform::system::TFileImage::Load(path);
  SelfImageState& state = State();
  ClearState(state);
  state.file = std::move(file);
  state.view = state.file->Bytes();
}

void SetSelfImage(std::string bytes) {
  SelfImageState& state = State();
  ClearState(state);
  state.givenBytes = std::move(bytes);
  state.view = state.givenBytes;
}

std::string_view SelfImage() { return State().view; }

void ReleaseSelfImage() { ClearState(State()); }

void PrepareConcurrentLookups() {
  EnsureLoaded();
  SelfImageState& state = State();
  if (!state.index) state.index = std::make_unique<EntryIndex>(state.view);
}

std::string GetEntry(std::string_view name) {
  PrepareConcurrentLookups();
  SelfImageState& state = State();
  const std::optional<EntryLocation> location = state.index->Locate(platform::system::UpperCaseAscii(name));
  if (!location) return {};
  return Inflate(state.view.substr(location->dataStart, location->dataEnd - location->dataStart));
}

void ScanEntryNamesIn(std::string_view image, const std::function<void(const std::string&)>& visit,
                      const std::function<bool()>& step) {
  const std::size_t length = image.size();
  if (length <= 10) return;
  // Start positions 1 to L - 10, counted from 1.
  const std::size_t limit = length - 10;
  std::size_t seen = 0;
  bool finished = false;
  // The first terminator at or after the last name's start: a later name
  // that starts before it ends there too, so runs of markers without a
  // terminator near them are not searched to the end again and again.
  std::size_t knownTerminator = std::string_view::npos;
  std::size_t knownFrom = std::string_view::npos;
  auto report = [&](std::size_t p) {
    if (++seen == 1) return;
    const std::size_t nameStart = p + kMarkerTextLength;
    std::size_t terminator = knownTerminator;
    if (knownFrom == std::string_view::npos || nameStart > knownTerminator) {
      terminator = image.find(static_cast<char>(kNameTerminator), nameStart);
      knownFrom = nameStart;
      knownTerminator = terminator;
    }
    if (terminator == std::string_view::npos) {
      finished = true;
      return;
    }
    if (step && !step()) {
      finished = true;
      return;
    }
    std::string_view name = image.substr(nameStart, terminator - nameStart);
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= 32) name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
    visit(std::string(name));
  };

  // The walk jumps from marker to marker a block at a time; the step runs
  // between blocks, so its cost does not depend on the bytes examined.
  for (std::size_t blockStart = 0; blockStart < limit && !finished; blockStart += kScanBlockBytes) {
    if (step && !step()) return;
    const std::size_t blockEnd = std::min(limit, blockStart + kScanBlockBytes);
    detail::ForEachMarkerBetween(
        image, blockStart, blockEnd,
        [&](std::size_t p) {
          if (!finished) report(p);
        },
        [](std::size_t) {});
  }
}

void ScanEntryNames(const std::function<void(const std::string&)>& visit, const std::function<bool()>& step) {
  EnsureLoaded();
  ScanEntryNamesIn(State().view, visit, step);
}

void StringToStream(const std::string& bytes, platform::system::TMemoryStream& stream) {
  stream.SetPosition(0);
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(0);
}

bool IsInternalEntryName(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\:");
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  if (separator != std::string_view::npos && dot < separator) return false;
  return name.substr(dot) == ".MOXE";
}

}  // namespace SimExe
