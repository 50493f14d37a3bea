#include "platform/system/HeldFile.h"

#include <windows.h>

#include "FileHandle.h"
#include "Security.h"
#include "WidePath.h"

namespace platform::system {

namespace {

// The file open with delete access and no sharing at all: nobody else can
// open it, rename it or delete it while the handle lives.
class UnsharedFile : public THeldFile {
 public:
  explicit UnsharedFile(HANDLE handle) : m_file(handle) {}
  bool RemoveAndLetGo() override {
    // Marked for deletion through the handle itself: the name goes when the
    // handle closes, and nobody could open the file in between.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const bool marked =
        ::SetFileInformationByHandle(m_file.Get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
    return m_file.Close() && marked;
  }

 private:
  win32::FileHandle m_file;
};

constexpr DWORD kHeldAccess = GENERIC_READ | DELETE | READ_CONTROL;

}  // namespace

std::unique_ptr<THeldFile> THeldFile::CreateNew(const std::string& path) {
  const std::optional<std::wstring> wide = win32::WidePath(path);
  if (!wide || wide->empty()) return nullptr;
  // Made and opened without sharing in one call: held from its first moment.
  HANDLE handle = ::CreateFileW(wide->c_str(), kHeldAccess | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<UnsharedFile>(handle);
}

std::unique_ptr<THeldFile> THeldFile::TakeFree(const std::string& path) {
  const std::optional<std::wstring> wide = win32::WidePath(path);
  if (!wide || wide->empty()) return nullptr;
  // A link is opened as itself, so that it is seen for what it is.
  win32::FileHandle file(::CreateFileW(wide->c_str(), kHeldAccess, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      !win32::OwnedByUs(file.Get()))
    return nullptr;
  return std::make_unique<UnsharedFile>(file.Release());
}

}  // namespace platform::system
