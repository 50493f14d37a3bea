#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform::system {

// A regular file mapped read-only into memory: its bytes are read from the
// file's pages as they are touched and take no anonymous memory.
//
// A mapped file that another process shrinks would make every read past its
// new end fault (SIGBUS). The mapping is guarded against that: a fault
// inside a live mapping replaces the pages from the faulting one to the
// mapping's end with zero pages, so such reads see zero bytes instead of
// ending the process. Faults anywhere else go to whatever handled them before.
class TMappedFile {
 public:
  // Maps the whole file as it is now. Answers null when the file cannot be
  // mapped (not a regular file, empty, or the system refuses), so that the
  // caller can read it instead.
  static std::unique_ptr<TMappedFile> Map(int fd);

  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  std::string_view Bytes() const { return {m_base, m_length}; }

  // Drops the process's pages of bytes [offset, offset + length), whole
  // pages around them included; they are read from the file again when next
  // touched. The mapping is never written, so nothing is lost.
  void ReleaseResidentPages(std::size_t offset, std::size_t length) const;

 private:
  TMappedFile(const char* base, std::size_t length, int slot) : m_base(base), m_length(length), m_slot(slot) {}

  const char* m_base;
  std::size_t m_length;
  int m_slot;
};

}  // namespace platform::system
