#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/ArchiveWriter.h"

namespace pack {

// The whole content of a regular file. Raises PackError naming the file and
// the system's reason when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// A new file written in steps that replaces path only when committed, so
// that path holds either its old content or the complete new one. The bytes
// go to a temporary file in path's folder, which is removed when the object
// goes away uncommitted. Raises PackError naming path on any failure.
class ReplacementFile : public archive::BookSink {
 public:
  // The new file gets exactly the given mode.
  ReplacementFile(std::string path, unsigned mode);
  ~ReplacementFile() override;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Append(std::string_view bytes) override;
  void Truncate(std::uint64_t size) override;
  // Writes out what is buffered, syncs and renames the file to path.
  void Commit();

  const std::string& TemporaryPath() const { return m_tempPath; }

 private:
  void Flush();
  [[noreturn]] void Fail(const std::string& what, int error);

  std::string m_path;
  std::string m_tempPath;
  int m_fd = -1;
  std::string m_buffer;
};

// Creates path with the bytes; never replaces an existing file. Raises
// PackError naming the file when it exists or cannot be written.
void CreateNewFile(const std::string& path, const std::string& bytes);

}  // namespace pack
