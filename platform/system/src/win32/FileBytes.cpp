#include "platform/system/FileBytes.h"

#include <algorithm>

#include "FileHandle.h"
#include "WidePath.h"
#include "platform/system/Exception.h"

namespace platform::system {

namespace win32 {

HANDLE OpenForReading(const std::string& path) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide || wide->empty()) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::size_t ReadFully(HANDLE file, char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file, buffer + done, piece, &got, nullptr)) throw EReadError();
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace win32

std::string LoadBytesFromFile(const std::string& path) {
  if (path.empty()) throw EFOpenError(path);
  win32::FileHandle file(win32::OpenForReading(path));
  if (!file.Valid()) throw EFOpenError(path);
  std::string bytes;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0)
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  // Read to the end rather than to the size seen at open: the file may grow
  // meanwhile.
  char buffer[65536];
  for (std::size_t got; (got = win32::ReadFully(file.Get(), buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, got);
  return bytes;
}

void SaveBytesToFile(const std::string& path, std::string_view bytes, FileKind) {
  // Any file may be started as a program on Windows: both kinds are alike.
  const std::optional<std::wstring> wide = win32::WidePath(path);
  if (!wide || wide->empty()) throw EFCreateError(path);
  // Opened, not recreated, so that an existing file keeps its attributes;
  // then cut to what is written.
  win32::FileHandle file(::CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) throw EFCreateError(path);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    DWORD done = 0;
    if (!::WriteFile(file.Get(), bytes.data() + written, piece, &done, nullptr)) throw EFCreateError(path);
    written += done;
  }
  if (!::SetEndOfFile(file.Get())) throw EFCreateError(path);
  if (!file.Close()) throw EFCreateError(path);
}

void SaveBytesToNewFile(const std::string& path, std::string_view bytes, FileKind kind) {
  SaveBytesToFile(path, bytes, kind);
}

}  // namespace platform::system
