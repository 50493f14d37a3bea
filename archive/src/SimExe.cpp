#include "archive/SimExe.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "MarkerScan.h"
#include "ScanStretches.h"
#include "archive/EntryIndex.h"
#include "archive/EntryMarkers.h"
#include "archive/EntryNames.h"
#include "archive/FolderMode.h"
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
  // An extraction begun ahead reads this image: it ends first.
  AbandonBegunExtraction();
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

void ReleaseSelfImagePages() {
  const SelfImageState& state = State();
  if (state.file) state.file->ReleaseResidentPages(0, state.view.size());
}

void PrepareConcurrentLookups() {
  EnsureLoaded();
  SelfImageState& state = State();
  if (state.index) return;
  state.index = std::make_unique<EntryIndex>(state.view);
  // The scan touched every page of the book; a lookup reads back the few
  // it needs.
  ReleaseSelfImagePages();
}

namespace {

// The compressed data of the entry with that name, or nothing.
std::optional<std::string_view> EntryData(std::string_view name) {
  PrepareConcurrentLookups();
  SelfImageState& state = State();
  const std::optional<EntryLocation> location = state.index->Locate(platform::system::UpperCaseAscii(name));
  if (!location) return std::nullopt;
  return state.view.substr(location->dataStart, location->dataEnd - location->dataStart);
}

}  // namespace

std::string GetEntry(std::string_view name) {
  const std::optional<std::string_view> data = EntryData(name);
  return data ? Inflate(*data) : std::string();
}

void UseEntry(std::string_view name, const std::function<void(std::string_view)>& use) {
  const std::optional<std::string_view> data = EntryData(name);
  if (data) {
    InflateInto(*data, use);
  } else {
    use({});
  }
}

namespace {

// The walk's rule for one opening text after another: the first is passed
// over, each later one names the bytes up to the next terminator (blanks at
// either end dropped), and the walk ends at an opening with no terminator
// after it, since none after it has one either.
class EntryNameWalk {
 public:
  EntryNameWalk(std::string_view image, const std::function<void(const std::string&)>& visit,
                const std::function<bool()>& step)
      : m_image(image), m_visit(visit), m_step(step) {}

  bool Finished() const { return m_finished; }

  void Report(std::size_t p) {
    if (m_finished || ++m_seen == 1) return;
    const std::size_t nameStart = p + kMarkerTextLength;
    // The first terminator at or after the last name's start: a later name
    // that starts before it ends there too, so runs of markers without a
    // terminator near them are not searched to the end again and again.
    if (m_knownFrom == std::string_view::npos || nameStart > m_knownTerminator) {
      m_knownTerminator = m_image.find(static_cast<char>(kNameTerminator), nameStart);
      m_knownFrom = nameStart;
    }
    if (m_knownTerminator == std::string_view::npos || (m_step && !m_step())) {
      m_finished = true;
      return;
    }
    std::string_view name = m_image.substr(nameStart, m_knownTerminator - nameStart);
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= 32) name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
    m_visit(std::string(name));
  }

 private:
  std::string_view m_image;
  const std::function<void(const std::string&)>& m_visit;
  const std::function<bool()>& m_step;
  std::size_t m_seen = 0;
  bool m_finished = false;
  std::size_t m_knownTerminator = std::string_view::npos;
  std::size_t m_knownFrom = std::string_view::npos;
};

// Start positions 1 to L - 10, counted from 1: openings before this.
std::size_t WalkLimit(std::string_view image) { return image.size() <= 10 ? 0 : image.size() - 10; }

// Where the opening texts before limit start, in file order. A large image
// is scanned in stretches on several cores, as the index scans it: each
// marker is found in the stretch where it starts.
std::vector<std::size_t> OpeningsBefore(std::string_view image, std::size_t limit) {
  const std::size_t stretches = detail::ScanStretchCount(limit, EntryIndex::kBytesPerScanThread);
  std::vector<std::vector<std::size_t>> parts(stretches);
  detail::ScanInStretches(limit, stretches, [&image, &parts](std::size_t k, std::size_t from, std::size_t to) {
    detail::ForEachMarkerBetween(
        image, from, to, [&](std::size_t p) { parts[k].push_back(p); }, [](std::size_t) {});
  });
  std::vector<std::size_t> openings;
  for (const auto& part : parts) openings.insert(openings.end(), part.begin(), part.end());
  return openings;
}

}  // namespace

void ScanEntryNamesIn(std::string_view image, const std::function<void(const std::string&)>& visit,
                      const std::function<bool()>& step) {
  const std::size_t limit = WalkLimit(image);
  EntryNameWalk walk(image, visit, step);
  if (!step) {
    // Nobody waits between blocks: the openings are found on every core
    // first, then walked in order.
    for (const std::size_t p : OpeningsBefore(image, limit)) {
      if (walk.Finished()) break;
      walk.Report(p);
    }
    return;
  }
  // The walk jumps from marker to marker a block at a time; the step runs
  // between blocks, so its cost does not depend on the bytes examined.
  for (std::size_t blockStart = 0; blockStart < limit && !walk.Finished(); blockStart += kScanBlockBytes) {
    if (!step()) return;
    const std::size_t blockEnd = std::min(limit, blockStart + kScanBlockBytes);
    detail::ForEachMarkerBetween(
        image, blockStart, blockEnd, [&](std::size_t p) { walk.Report(p); }, [](std::size_t) {});
  }
}

void ScanEntryNames(const std::function<void(const std::string&)>& visit, const std::function<bool()>& step) {
  EnsureLoaded();
  ScanEntryNamesIn(State().view, visit, step);
  ReleaseSelfImagePages();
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
  return name.substr(dot) == kInternalExtension;
}

}  // namespace SimExe
