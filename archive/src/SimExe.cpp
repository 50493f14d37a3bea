#include "archive/SimExe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "MarkerScan.h"
#include "archive/EntryIndex.h"
#include "archive/EntryMarkers.h"
#include "archive/Inflate.h"
#include "platform/system/MappedFile.h"
#include "platform/system/ProgramFile.h"
#include "platform/system/Text.h"

namespace SimExe {
namespace {

// The self image and the index of its markers. The bytes come from a file,
// mapped read-only (or, when it cannot be mapped, read into a buffer that is
// never zero-filled first), or from a caller.
struct SelfImageState {
  std::unique_ptr<platform::system::TMappedFile> mapped;
  std::unique_ptr<char[]> fileBytes;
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

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Reads up to count bytes at buffer; fewer only at the end of the file.
std::size_t ReadFully(int fd, char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, buffer + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw platform::system::EReadError();
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Drops the image and its index, whatever they came from.
void ClearState(SelfImageState& state) {
  state.index.reset();
  state.view = {};
  state.mapped.reset();
  state.fileBytes.reset();
  state.givenBytes.clear();
  state.givenBytes.shrink_to_fit();
}

void EnsureLoaded() {
  if (State().view.empty()) LoadSelfImage();
}

}  // namespace

void LoadSelfImage() { LoadSelfImageFrom(platform::system::ProgramFilePath()); }

void LoadSelfImageFrom(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) throw platform::system::EFOpenError(path);
  // A book of hundreds of megabytes is read page by page as it is used; the
  // mapping stays valid after the descriptor is closed.
  if (std::unique_ptr<platform::system::TMappedFile> mapped = platform::system::TMappedFile::Map(file.Get())) {
    SelfImageState& state = State();
    ClearState(state);
    state.mapped = std::move(mapped);
    state.view = state.mapped->Bytes();
    return;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) throw platform::system::EFOpenError(path);

  std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  std::unique_ptr<char[]> bytes(new char[capacity > 0 ? capacity : 1]);
  std::size_t length = ReadFully(file.Get(), bytes.get(), capacity);
  // A file that grew since fstat, or one that reports no size, is read on
  // to its end.
  if (length == capacity) {
    char probe[65536];
    for (std::size_t got; (got = ReadFully(file.Get(), probe, sizeof probe)) > 0;) {
      std::unique_ptr<char[]> wider(new char[length + got]);
      std::memcpy(wider.get(), bytes.get(), length);
      std::memcpy(wider.get() + length, probe, got);
      bytes = std::move(wider);
      length += got;
    }
  }

  SelfImageState& state = State();
  ClearState(state);
  state.fileBytes = std::move(bytes);
  state.view = std::string_view(state.fileBytes.get(), length);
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
