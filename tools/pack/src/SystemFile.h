#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The few file calls the builder makes, by each system's own calls: a file
// written in place of another must reach the disk before it replaces it,
// and the replacing rename must replace on every system. Paths are UTF-8.
namespace pack::systemfile {

// A failed call: the system's own reason, and whether the file was there
// already when it was to be created.
struct Failure {
  std::string reason;
  bool exists = false;
};

// An open file, closed when the object goes. Every call raises Failure.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // An existing regular file, for reading; a folder is refused with the
  // reason "not a regular file".
  static File OpenToRead(const std::string& path);
  // A file that must not exist yet, for writing. program asks for a file
  // that may be started as a program where the system keeps that apart.
  static File CreateNew(const std::string& path, bool program);
  // A new file beside target, named ".NAME.tmp-" and six characters that
  // make the name unused; its path is put into path.
  static File CreateTemporaryBeside(const std::string& target, bool program, std::string& path);

  bool IsOpen() const { return m_handle != kNone; }
  std::uint64_t Size() const;
  // Up to count bytes; 0 only at the end of the file.
  std::size_t Read(char* buffer, std::size_t count);
  void Write(std::string_view bytes);
  // Cuts or extends the file to size and goes on writing there.
  void Resize(std::uint64_t size);
  // Waits until what was written is on the disk.
  void Sync();
  // Closes now: a late write error is reported here.
  void Close();

 private:
  // A descriptor or a handle, as the system gives it; both use -1 for none.
  static constexpr std::intptr_t kNone = -1;
  explicit File(std::intptr_t handle) : m_handle(handle) {}
  std::intptr_t m_handle = kNone;
};

// Renames from to to, replacing a file that is there, in one step that
// leaves to with either its old content or the new one.
void RenameOver(const std::string& from, const std::string& to);

}  // namespace pack::systemfile
