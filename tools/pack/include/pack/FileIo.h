#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "archive/ArchiveWriter.h"

namespace pack {

// The whole content of a regular file. Raises PackError naming the file and
// the system's reason when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The content of a regular file read a slice at a time, for entries too
// large to hold. Raises PackError as ReadFileBytes does.
std::unique_ptr<archive::ContentReader> OpenFileSlices(const std::string& path);

// A new file written in steps that replaces path only when committed, so
// that path holds either its old content or the complete new one. The bytes
// go to a temporary file in path's folder, which is removed when the object
// goes away uncommitted. Raises PackError naming path on any failure.
class ReplacementFile : public archive::BookSink {
 public:
  // program asks for a file that may be started as a program (mode 0755
  // where files have modes; 0644 otherwise).
  ReplacementFile(std::string path, bool program);
  ~ReplacementFile() override;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Append(std::string_view bytes) override;
  void Truncate(std::uint64_t size) override;
  // Writes out what is buffered, waits until it is on the disk and renames
  // the file to path, replacing what was there.
  void Commit();

  const std::string& TemporaryPath() const { return m_tempPath; }

 private:
  void Flush();
  // Removes the temporary file and raises PackError "WHAT PATH: reason".
  [[noreturn]] void Fail(const std::string& what, const std::string& reason);

  std::string m_path;
  std::string m_tempPath;
  // The open temporary file; the system's own, kept out of this header.
  struct Open;
  std::unique_ptr<Open> m_file;
  std::string m_buffer;
};

// Creates path with the bytes; never replaces an existing file. Raises
// PackError naming the file when it exists or cannot be written.
void CreateNewFile(const std::string& path, const std::string& bytes);

}  // namespace pack
