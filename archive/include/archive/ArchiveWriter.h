#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Writing book archives: used by the book builder and by the tests.
namespace archive {

// A name the archive cannot hold, or an entry that no compression setting
// can make readable. The message names the entry.
class EArchiveWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds a book: the reader program's bytes followed by entries. Names are
// upper-cased (a to z only) and checked; Finish() checks the finished file
// the way the reader will see it and re-compresses entries that would be
// read wrongly.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(std::string programBytes = {});

  // Adds an entry in the order given. Raises EArchiveWriteError for an empty
  // name, a name holding 0xB6, leading or trailing bytes of 0x20 or less, or
  // a name that, upper-cased, was added before.
  void Add(const std::string& name, std::string content);

  // The complete book: program bytes, then every entry.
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
std::vector<std::string> CheckBook(const std::string& book);

}  // namespace archive
