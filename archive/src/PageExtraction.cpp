#include "PageExtraction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "EntryPath.h"
#include "archive/CloseRequest.h"
#include "archive/EntryNameEscaping.h"
#include "archive/FolderMode.h"
#include "archive/SimExe.h"
#include "platform/system/FileBytes.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/FreeMemory.h"
#include "platform/system/Paths.h"
#include "platform/system/ProgramFile.h"

namespace SimExe {
namespace {

using archive::AuthorEntryName;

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

// How often the calling thread hands a turn to the window layer while
// entries are written: often enough for a window to answer at once.
constexpr std::chrono::milliseconds kMessageTurn{2};

// Runs processMessages when a turn has passed since it last ran.
class MessageTurns {
 public:
  explicit MessageTurns(const std::function<void()>& processMessages) : m_processMessages(processMessages) {}
  void Take() {
    if (!m_processMessages) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < kMessageTurn) return;
    m_processMessages();
    m_last = std::chrono::steady_clock::now();
  }

 private:
  const std::function<void()>& m_processMessages;
  // The first turn comes with the first entry.
  std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now() - kMessageTurn;
};

void ExtractOneByOne(const std::vector<PageItem>& items, const std::string& folder,
                     const std::function<void()>& processMessages) {
  MessageTurns turns(processMessages);
  for (const PageItem& item : items) {
    MakeEntryFolders(item.name, folder);
    ExtractEntry(item.name, folder + item.path);
    turns.Take();
  }
  ReleaseSelfImagePages();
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

// A page stored under an escaped name (its own name holds a byte the
// archive cannot hold) is reached under the author's name as well: a link
// of that name leads to its file, or a copy where no link can be made.
// The author's name is a convenience, so a failure here is no failure of
// the extraction.
void AddAuthorNames(const std::vector<PageItem>& items, const std::string& folder) {
  for (const PageItem& item : items) {
    const std::string author = AuthorEntryName(item.name);
    if (author == item.name || !EntryStaysInside(author)) continue;
    const std::string path = EntryRelativePath(author);
    std::error_code error;
    const std::filesystem::path place = sys::PathFromUtf8(folder + path);
    if (!std::filesystem::is_regular_file(sys::PathFromUtf8(folder + item.path), error) ||
        std::filesystem::exists(std::filesystem::symlink_status(place, error)))
      continue;
    std::filesystem::create_directories(place.parent_path(), error);
    // From the link's folder to the file, both as the system will resolve
    // them: "." and empty levels in the name are no levels to climb.
    const std::filesystem::path linkFolder = sys::PathFromUtf8(path).lexically_normal().parent_path();
    const std::filesystem::path target = sys::PathFromUtf8(item.path).lexically_normal().lexically_relative(linkFolder);
    if (target.empty()) continue;
    std::filesystem::create_symlink(target, place, error);
    if (error) std::filesystem::copy_file(sys::PathFromUtf8(folder + item.path), place, error);
  }
}

}  // namespace

struct PageWrites::Job {
  std::string folder;
  std::vector<PageItem> items;
  bool parallel = false;
  std::atomic<std::size_t> next{0};
  // Set when the writes are to end early: the caller failed or gave up.
  std::atomic<bool> abandoned{false};
  FirstFailure failure;
  // Which entries came to write their content; the working folder moves as
  // the one-by-one extraction moves it, once, after the writes. The files
  // are new (see WritesAreIndependent), each appearing whole under its name.
  std::vector<char> reachedWrite;
  std::vector<std::thread> threads;
  // How many of the threads have done their work.
  std::mutex finishLock;
  std::condition_variable finishChanged;
  std::size_t finished = 0;
  bool joined = false;

  void Work() {
    for (std::size_t i; (i = next.fetch_add(1)) < items.size() && !failure.Beyond(i) && !abandoned;) {
      bool writing = false;
      try {
        StopWhenCloseRequested();
        // Written from the decoder's own memory: the content is not copied
        // again before the file is.
        UseEntry(items[i].name, [&](std::string_view content) {
          writing = !content.empty();
          if (writing) sys::SaveBytesToNewFile(folder + items[i].path, content);
        });
      } catch (...) {
        failure.Record(i, std::current_exception());
      }
      reachedWrite[i] = writing;
    }
  }

  void Start(std::size_t workers) {
    // The calling thread decodes nothing: a decoder keeps its scratch memory
    // for its thread's later entries, and this thread goes on with the
    // window's messages and serving pages.
    threads.reserve(workers);
    try {
      for (std::size_t t = 0; t < workers; ++t) {
        threads.emplace_back([this] {
          Work();
          std::lock_guard<std::mutex> lock(finishLock);
          ++finished;
          finishChanged.notify_all();
        });
      }
    } catch (const std::system_error&) {
      // The threads that did start take every entry; with none, this one does.
      if (threads.empty()) Work();
    }
  }

  // Waits until every thread has done its work or up to one message turn;
  // true when all have.
  bool WaitATurn() {
    std::unique_lock<std::mutex> lock(finishLock);
    return finishChanged.wait_for(lock, kMessageTurn, [this] { return finished == threads.size(); });
  }

  void Join() {
    if (joined) return;
    joined = true;
    for (std::thread& thread : threads) thread.join();
    // Each thread decoded into a memory pool of its own, and every entry's
    // pages of the book were read.
    sys::ReturnFreeMemoryToSystem();
    ReleaseSelfImagePages();
  }
};

PageWrites::PageWrites(const std::string& folder) : m_job(std::make_unique<Job>()) {
  Job& job = *m_job;
  job.folder = folder;
  job.items = CollectPages();
  const std::size_t workers =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), job.items.size());
  job.parallel = workers >= 2 && WritesAreIndependent(job.items);
  if (!job.parallel) return;

  // Folders are made first, in book order; with no file standing where a
  // folder belongs, the writes cannot change what these creations do.
  std::unordered_set<std::string> existing;
  for (PageItem& item : job.items) MakeFoldersOf(item, folder, existing);

  PrepareConcurrentLookups();
  sys::ReturnLargeBlocksWhenFreed();
  job.reachedWrite.assign(job.items.size(), 0);
  job.Start(workers);
}

PageWrites::~PageWrites() { Stop(); }

void PageWrites::Stop() {
  m_job->abandoned = true;
  m_job->Join();
}

void PageWrites::Finish(const std::function<void()>& processMessages) {
  Job& job = *m_job;
  if (!job.parallel) {
    ExtractOneByOne(job.items, job.folder, processMessages);
    AddAuthorNames(job.items, job.folder);
    return;
  }
  std::exception_ptr messageError;
  try {
    do {
      if (processMessages) processMessages();
    } while (!job.WaitATurn());
  } catch (...) {
    messageError = std::current_exception();
    job.abandoned = true;
  }
  job.Join();

  const FirstFailure& failure = job.failure;
  const auto end = job.reachedWrite.begin() +
                   static_cast<std::ptrdiff_t>(failure.Happened() ? failure.Index() + 1 : job.items.size());
  if (std::find(job.reachedWrite.begin(), end, 1) != end)
    sys::SetCurrentDir(sys::ProgramFolderPath());
  if (failure.Happened()) RemoveWrittenAfter(job.items, failure.Index(), job.folder);
  if (messageError) std::rethrow_exception(messageError);
  if (failure.Happened()) std::rethrow_exception(failure.Error());
  AddAuthorNames(job.items, job.folder);
}

void ExtractPageEntries(const std::string& folder, const std::function<void()>& processMessages) {
  PageWrites(folder).Finish(processMessages);
}

}  // namespace SimExe
