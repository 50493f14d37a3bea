#include "PageExtraction.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "EntryPath.h"
#include "archive/FolderMode.h"
#include "archive/SimExe.h"
#include "platform/system/Files.h"
#include "platform/system/FreeMemory.h"
#include "platform/system/Paths.h"

namespace SimExe {
namespace {

namespace sys = platform::system;

struct PageItem {
  std::string name;
  std::string path;                  // below the folder, "/" separated
  std::vector<std::string> created;  // folders made for this entry, outermost first
};

// The page entries in book order.
std::vector<PageItem> CollectPages() {
  std::vector<PageItem> items;
  ScanEntryNames([&items](const std::string& name) {
    if (IsInternalEntryName(name)) return;
    // A name that would lead out of the folder is not written anywhere; the
    // rest of the book is still extracted.
    if (!EntryStaysInside(name)) return;
    items.push_back(PageItem{name, EntryRelativePath(name), {}});
  });
  return items;
}

// The file or folder a relative path names, whatever "." levels, doubled
// separators or a closing separator it is written with.
std::string PlaceOf(const std::string& path) {
  std::string place = sys::WithForwardSlashes(sys::Utf8FromPath(sys::PathFromUtf8(path).lexically_normal()));
  while (!place.empty() && place.back() == '/') place.pop_back();
  return place;
}

// The levels MakeEntryFolders makes for a path, outermost first.
std::vector<std::string> LevelsOf(const std::string& path) {
  std::vector<std::string> levels;
  for (std::size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1))
    levels.push_back(path.substr(0, end));
  return levels;
}

// Entries can be written side by side only when no two of them write the
// same file and no entry's file stands where another needs a folder: then
// no write can change what another write or a folder creation does.
bool WritesAreIndependent(const std::vector<PageItem>& items) {
  std::unordered_set<std::string> files;
  for (const PageItem& item : items) {
    if (!files.insert(PlaceOf(item.path)).second) return false;
  }
  for (const PageItem& item : items) {
    for (const std::string& level : LevelsOf(item.path)) {
      if (files.count(PlaceOf(level)) != 0) return false;
    }
  }
  return true;
}

// MakeEntryFolders, remembering which levels this entry made; a level known
// to exist is not asked about again.
void MakeFoldersOf(PageItem& item, const std::string& folder, std::unordered_set<std::string>& existing) {
  for (const std::string& level : LevelsOf(item.path)) {
    const std::string path = folder + level;
    if (existing.count(path) != 0) continue;
    if (sys::DirectoryExists(path)) {
      existing.insert(path);
    } else if (sys::CreateDir(path)) {
      existing.insert(path);
      item.created.push_back(path);
    }
  }
}

void ExtractOneByOne(const std::vector<PageItem>& items, const std::string& folder) {
  for (const PageItem& item : items) {
    MakeEntryFolders(item.name, folder);
    ExtractEntry(item.name, folder + item.path);
  }
}

// The first failure in book order among the entries written so far.
class FirstFailure {
 public:
  // Entries after the first failure known so far need not be written.
  bool Beyond(std::size_t index) const { return index > m_index.load(std::memory_order_relaxed); }
  void Record(std::size_t index, std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index >= m_index.load(std::memory_order_relaxed)) return;
    m_index.store(index, std::memory_order_relaxed);
    m_error = std::move(error);
  }
  std::size_t Index() const { return m_index.load(); }
  std::exception_ptr Error() const { return m_error; }
  bool Happened() const { return m_error != nullptr; }

 private:
  std::mutex m_lock;
  std::atomic<std::size_t> m_index{static_cast<std::size_t>(-1)};
  std::exception_ptr m_error;
};

// Removes the files and folders made for the entries after index, latest
// first. Their files are theirs alone (see WritesAreIndependent).
void RemoveWrittenAfter(const std::vector<PageItem>& items, std::size_t index, const std::string& folder) {
  std::error_code ignored;
  for (std::size_t i = items.size(); i-- > index + 1;)
    std::filesystem::remove(sys::PathFromUtf8(folder + items[i].path), ignored);
  for (std::size_t i = items.size(); i-- > index + 1;) {
    const auto& created = items[i].created;
    for (auto level = created.rbegin(); level != created.rend(); ++level)
      std::filesystem::remove(sys::PathFromUtf8(*level), ignored);
  }
}

}  // namespace

void ExtractPageEntries(const std::string& folder) {
  std::vector<PageItem> items = CollectPages();
  const std::size_t workers = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), items.size());
  if (workers < 2 || !WritesAreIndependent(items)) {
    ExtractOneByOne(items, folder);
    return;
  }

  // Folders are made first, in book order; with no file standing where a
  // folder belongs, the writes cannot change what these creations do.
  std::unordered_set<std::string> existing;
  for (PageItem& item : items) MakeFoldersOf(item, folder, existing);

  PrepareConcurrentLookups();
  sys::ReturnLargeBlocksWhenFreed();
  std::atomic<std::size_t> next{0};
  FirstFailure failure;
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < items.size() && !failure.Beyond(i);) {
      try {
        ExtractEntry(items[i].name, folder + items[i].path);
      } catch (...) {
        failure.Record(i, std::current_exception());
      }
    }
  };
  // The calling thread only waits: a decoder keeps its scratch memory for
  // its thread's later entries, and this thread goes on serving pages.
  std::vector<std::thread> threads;
  threads.reserve(workers);
  try {
    for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // The threads that did start take every entry; with none, this one does.
    if (threads.empty()) work();
  }
  for (std::thread& thread : threads) thread.join();
  // Each thread decoded into a memory pool of its own.
  sys::ReturnFreeMemoryToSystem();

  if (!failure.Happened()) return;
  RemoveWrittenAfter(items, failure.Index(), folder);
  std::rethrow_exception(failure.Error());
}

}  // namespace SimExe
