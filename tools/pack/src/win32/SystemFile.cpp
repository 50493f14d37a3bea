#include "SystemFile.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/system/Paths.h"

namespace pack::systemfile {

namespace {

using platform::system::PathFromUtf8;
using platform::system::Utf8FromPath;

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t Stored(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// The system's message for the error, as one line without its full stop.
std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length ? std::wstring(text, length) : std::wstring();
  if (text) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                              message.back() == L'.')) {
    message.pop_back();
  }
  if (message.empty()) return "system error " + std::to_string(error);
  return Utf8FromPath(std::filesystem::path(message));
}

[[noreturn]] void Fail(DWORD error) {
  throw Failure{Reason(error), error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS};
}

[[noreturn]] void FailLast() { Fail(::GetLastError()); }

std::wstring Wide(const std::string& path) { return PathFromUtf8(path).wstring(); }

HANDLE CreateForWriting(const std::wstring& path) {
  // Others may read the file meanwhile, as on Linux; no one else writes it.
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Six characters of the name of a temporary file, different on each call.
std::wstring UniqueSuffix() {
  static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}() ^ ::GetCurrentProcessId() ^ ::GetTickCount()};
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
  return suffix;
}

}  // namespace

File::~File() {
  if (IsOpen()) ::CloseHandle(Handle(m_handle));
}

File::File(File&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kNone; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) ::CloseHandle(Handle(m_handle));
    m_handle = other.m_handle;
    other.m_handle = kNone;
  }
  return *this;
}

File File::OpenToRead(const std::string& path) {
  const std::wstring wide = Wide(path);
  // A folder does not open without the backup flag; say what it is rather
  // than "access denied".
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure{"not a regular file"};
  }
  File file(
      Stored(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file.IsOpen()) FailLast();
  if (::GetFileType(Handle(file.m_handle)) != FILE_TYPE_DISK) throw Failure{"not a regular file"};
  return file;
}

File File::CreateNew(const std::string& path, bool) {
  // Any file may be started as a program here: nothing sets it apart.
  File file(Stored(CreateForWriting(Wide(path))));
  if (!file.IsOpen()) FailLast();
  return file;
}

File File::CreateTemporaryBeside(const std::string& target, bool, std::string& path) {
  const std::filesystem::path to = PathFromUtf8(target);
  const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(L".");
  // Appended, not added up: g++ 12 sees a false overlap in "." + name.
  const std::wstring prefix = std::wstring(L".").append(to.filename().wstring()).append(L".tmp-");
  // A name another build took meanwhile is passed over for a new one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = folder / std::wstring(prefix).append(UniqueSuffix());
    File file(Stored(CreateForWriting(candidate.wstring())));
    if (file.IsOpen()) {
      path = Utf8FromPath(candidate);
      return file;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) Fail(error);
  }
  Fail(ERROR_FILE_EXISTS);
}

std::uint64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Handle(m_handle), &size)) FailLast();
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::Read(char* buffer, std::size_t count) {
  DWORD got = 0;
  const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!::ReadFile(Handle(m_handle), buffer, piece, &got, nullptr)) FailLast();
  return got;
}

void File::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(Handle(m_handle), bytes.data(), piece, &put, nullptr)) FailLast();
    bytes.remove_prefix(put);
  }
}

void File::Resize(std::uint64_t size) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFilePointerEx(Handle(m_handle), position, nullptr, FILE_BEGIN)) FailLast();
  if (!::SetEndOfFile(Handle(m_handle))) FailLast();
}

void File::Sync() {
  if (!::FlushFileBuffers(Handle(m_handle))) FailLast();
}

void File::Close() {
  const HANDLE handle = Handle(m_handle);
  m_handle = kNone;
  if (!::CloseHandle(handle)) FailLast();
}

void RenameOver(const std::string& from, const std::string& to) {
  // A plain rename refuses an existing target here; this one replaces it,
  // and returns only once the move is on the disk.
  if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FailLast();
  }
}

}  // namespace pack::systemfile
