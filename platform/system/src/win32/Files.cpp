#include "platform/system/Files.h"

#include <windows.h>

#include "FileHandle.h"
#include "Security.h"
#include "WidePath.h"

namespace platform::system {

namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

// The system's attributes of what path names, links followed as the
// system follows them; kNoAttributes when nothing is there.
DWORD AttributesOf(const std::string& path) {
  const std::optional<std::wstring> wide = win32::WidePath(path);
  if (!wide || wide->empty()) return kNoAttributes;
  return ::GetFileAttributesW(wide->c_str());
}

// Where a link leads: the attributes of its target, kNoAttributes for a
// dangling one.
DWORD TargetAttributesOf(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == kNoAttributes || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return attributes;
  const std::optional<std::wstring> wide = win32::WidePath(path);
  win32::FileHandle target(::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target.Valid() || !::GetFileInformationByHandle(target.Get(), &info)) return kNoAttributes;
  return info.dwFileAttributes;
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = TargetAttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = TargetAttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDir(const std::string& path) {
  const std::optional<std::wstring> wide = win32::WidePath(path);
  return wide && !wide->empty() && ::CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

TPrivateDirResult CreatePrivateDir(const std::string& path) {
  const std::optional<std::wstring> wide = win32::WidePath(path);
  if (!wide || wide->empty()) return TPrivateDirResult::Failed;
  // The access list is given at creation, so the folder is never open to
  // anyone else, not even for a moment.
  const win32::TOwnerOnlyDescriptor descriptor = win32::OwnerOnlyDescriptor();
  if (!descriptor) return TPrivateDirResult::Failed;
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = descriptor.get();
  security.bInheritHandle = FALSE;
  if (::CreateDirectoryW(wide->c_str(), &security)) return TPrivateDirResult::Created;
  return ::GetLastError() == ERROR_ALREADY_EXISTS ? TPrivateDirResult::Taken : TPrivateDirResult::Failed;
}

bool RemoveFile(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == kNoAttributes) return false;
  const std::optional<std::wstring> wide = win32::WidePath(path);
  // A link to a folder is itself a folder entry: it goes as RemoveDirectory
  // removes it, as a link, never its target.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && ::RemoveDirectoryW(wide->c_str()) != 0;
  }
  return ::DeleteFileW(wide->c_str()) != 0;
}

bool IsOwnRealFolder(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == kNoAttributes || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return false;
  const std::optional<std::wstring> wide = win32::WidePath(path);
  win32::FileHandle folder(::CreateFileW(wide->c_str(), READ_CONTROL,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                         nullptr));
  return folder.Valid() && win32::OwnedByUs(folder.Get());
}

bool FileIsRunningProgram(const std::string& path) {
  // The system keeps a running program's file open without write sharing:
  // asking to write to it is refused with a sharing violation. Nothing is
  // written; the open only asks.
  const std::optional<std::wstring> wide = win32::WidePath(path);
  if (!wide || wide->empty()) return false;
  win32::FileHandle file(::CreateFileW(wide->c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !file.Valid() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

bool FileIsReadOnly(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

int FileGetAttr(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == kNoAttributes) return -1;
  // The reader's attribute bits are the system's own.
  static_assert(faReadOnly == FILE_ATTRIBUTE_READONLY && faHidden == FILE_ATTRIBUTE_HIDDEN &&
                faDirectory == FILE_ATTRIBUTE_DIRECTORY && faArchive == FILE_ATTRIBUTE_ARCHIVE);
  return static_cast<int>(attributes & (faReadOnly | faHidden | faDirectory | faArchive));
}

int FileSetAttr(const std::string& path, int attr) {
  const std::optional<std::wstring> wide = win32::WidePath(path);
  if (!wide || wide->empty()) return ERROR_FILE_NOT_FOUND;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == kNoAttributes) return static_cast<int>(::GetLastError());
  const DWORD wanted =
      (attr & faReadOnly) ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
  if (wanted == attributes) return 0;
  // The folder bit is not set by this call; a file left with no attribute
  // at all says so with the "normal" one.
  DWORD settable = wanted & ~FILE_ATTRIBUTE_DIRECTORY;
  if (settable == 0) settable = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(wide->c_str(), settable)) return static_cast<int>(::GetLastError());
  return 0;
}

}  // namespace platform::system
