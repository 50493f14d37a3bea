#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Writing book archives: used by the book builder and by the tests.
namespace archive {

// A name the archive cannot hold, or an entry that no compression setting
// can make readable. The message names the entry.
class EArchiveWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a book's bytes go while it is written.
class BookSink {
 public:
  virtual ~BookSink() = default;
  virtual void Append(std::string_view bytes) = 0;
  // Cuts the book back to its first size bytes: an entry already written is
  // written again when a later one shows that it would be read wrongly.
  virtual void Truncate(std::uint64_t size) = 0;
};

// The book kept in memory.
class StringSink : public BookSink {
 public:
  void Append(std::string_view bytes) override { m_bytes.append(bytes); }
  void Truncate(std::uint64_t size) override { m_bytes.resize(static_cast<std::size_t>(size)); }
  std::string Take() { return std::move(m_bytes); }

 private:
  std::string m_bytes;
};

// An entry's content read a slice at a time.
class ContentReader {
 public:
  virtual ~ContentReader() = default;
  // Puts the next bytes into slice (any size, replacing what it held);
  // false at the end of the content.
  virtual bool Read(std::string& slice) = 0;
};

// Entries at least this large that can be opened as a stream are compressed
// and written a slice at a time rather than held.
constexpr std::uint64_t kStreamedEntrySize = std::uint64_t{64} << 20;

// One entry to write: its name as given (it is stored upper-cased) and how to
// get its content. read and open may be called from any thread and more than
// once.
struct EntrySource {
  std::string name;
  // The content's expected size, for the memory the writer lets itself hold.
  std::uint64_t sizeHint = 0;
  std::function<std::string()> read;
  // Content the caller holds already and keeps alive until the book is
  // written: used in place of read, never copied, so that a large entry is
  // in memory once.
  const std::string* held = nullptr;
  // The content as a stream, for an entry large enough to be streamed:
  // it is then compressed on the writing thread as the book reaches it and
  // never inspected. Without read or held, smaller entries are read whole
  // from it.
  std::function<std::unique_ptr<ContentReader>()> open = nullptr;
};

// What the writer has done so far, passed to the progress callback.
struct WriteProgress {
  std::size_t entriesDone = 0;
  std::size_t entriesTotal = 0;
  std::uint64_t contentDone = 0;   // sum of the size hints of the entries written
  std::uint64_t contentTotal = 0;  // sum of all size hints
  std::uint64_t bookBytes = 0;     // bytes of the book written so far
};

struct WriteOptions {
  // Threads that read and compress entries; 0 means one per core.
  unsigned threads = 0;
  // Memory the workers may hold at once for entries read but not yet
  // written, content and compressed data counted alike; an entry larger
  // than this is still taken, alone.
  std::uint64_t memoryBudget = 160ull << 20;
  // Entries with open whose size hint is at least this are streamed.
  std::uint64_t streamFrom = kStreamedEntrySize;
  // Called on the writing thread after every entry written.
  std::function<void(const WriteProgress&)> progress;
  // Called on a worker thread with each entry's index and content once it is
  // read, before it is compressed and dropped; it must be safe to call from
  // several threads at once.
  std::function<void(std::size_t, const std::string&)> inspect;
};

// Writes a book to sink: the program bytes, then the entries in the order
// given. Entries are read and compressed in parallel and written one after
// another as they are ready, so the memory held is about the budget plus a
// table of names, whatever the size of the book; a streamed entry is
// compressed straight into the sink in its turn, so it is never held at all. Names are checked as Add
// checks them. Every entry is looked up the way the reader will look it up;
// an entry that would be read wrongly is compressed another way (and the
// book is cut back and written again from it when an earlier entry's data
// are at fault), and EArchiveWriteError is raised when nothing mends it.
// The bytes are the same whatever the thread count and whichever entries
// are streamed.
void WriteBook(std::string_view program, const std::vector<EntrySource>& entries, BookSink& sink,
               const WriteOptions& options = {});

// Builds a book in memory: the reader program's bytes followed by entries.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(std::string programBytes = {});

  // Adds an entry in the order given. Raises EArchiveWriteError for an empty
  // name, a name holding 0xB6, leading or trailing bytes of 0x20 or less, or
  // a name that, upper-cased, was added before.
  void Add(const std::string& name, std::string content);

  // The complete book: program bytes, then every entry, as WriteBook writes it.
  std::string Finish() const;

 private:
  struct Entry {
    std::string name;
    std::string content;
  };
  std::string m_program;
  std::vector<Entry> m_entries;
};

// The upper-cased form a name is stored under (a to z only).
std::string StoredName(const std::string& name);

// One complete zlib stream of content at the given level and strategy.
std::string Compress(const std::string& content, int level = 6, int strategy = 0);

// One raw entry: "#1!#" + name + 0xB6 + data + "!2!#" + name, with no checks
// at all, for tests that need deliberately broken archives.
std::string RawEntry(const std::string& name, const std::string& data);

// What a reader would read wrongly in a finished book: one line per problem,
// each naming the entry. Empty when every entry reads back correctly.
std::vector<std::string> CheckBook(std::string_view book);

}  // namespace archive
