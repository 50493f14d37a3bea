#pragma once

#include <windows.h>

#include <string>

namespace platform::system::win32 {

// Closes the handle when the scope ends, whatever way it ends.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : m_handle(handle) {}
  ~FileHandle() {
    if (Valid()) ::CloseHandle(m_handle);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE Get() const { return m_handle; }
  bool Valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
  // Gives the handle up without closing it.
  HANDLE Release() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now and answers whether the close succeeded.
  bool Close() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE m_handle;
};

// Opens an existing file for reading, in binary (the only mode of these
// calls), letting other processes read, write, rename and delete it
// meanwhile as they may on Linux. A folder does not open. Invalid when the
// path cannot be opened.
HANDLE OpenForReading(const std::string& path);

// Reads up to count bytes; fewer only at the end of the file. Raises
// EReadError when the system fails.
std::size_t ReadFully(HANDLE file, char* buffer, std::size_t count);

}  // namespace platform::system::win32
