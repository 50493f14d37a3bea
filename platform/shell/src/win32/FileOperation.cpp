// The system's values first, under our names, before our header is seen:
// <shellapi.h> makes FO_MOVE and the others macros.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "FileOperationRefusals.h"
#include "platform/shell/FileOperation.h"
#include "platform/system/Paths.h"

namespace platform::shell {

static_assert(kFoMove == FO_MOVE && kFoCopy == FO_COPY && kFoDelete == FO_DELETE && kFoRename == FO_RENAME);
static_assert(kFofSilent == FOF_SILENT && kFofRenameOnCollision == FOF_RENAMEONCOLLISION &&
              kFofNoConfirmation == FOF_NOCONFIRMATION && kFofAllowUndo == FOF_ALLOWUNDO &&
              kFofSimpleProgress == FOF_SIMPLEPROGRESS && kFofNoErrorUi == FOF_NOERRORUI);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);

namespace fs = std::filesystem;

namespace {

// A wide path list as the system reads one: each path ends with a zero and
// the list with a second one.
std::wstring WideList(const std::vector<fs::path>& paths) {
  std::wstring wide;
  for (const fs::path& path : paths) {
    wide += path.native();
    wide += L'\0';
  }
  wide += L'\0';
  return wide;
}

// The targets as full paths: the shell takes relative ones from the
// working folder, which is the whole process's and may change meanwhile.
std::vector<fs::path> TargetsOf(const char* list) {
  std::vector<fs::path> paths;
  for (const std::string& path : ParsePathList(list)) paths.push_back(detail::SystemForm(path));
  return paths;
}

}  // namespace

namespace detail {

fs::path SystemForm(const std::string& path) {
  const std::wstring wide = platform::system::PathFromUtf8(path).native();
  if (wide.empty()) return fs::absolute(fs::path(wide));
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) throw StepFailed{};
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length + 1);
  }
  // The long form exists only for what exists; the rest stays as written.
  std::wstring longForm(full.size() + MAX_PATH, L'\0');
  const DWORD length = ::GetLongPathNameW(full.c_str(), longForm.data(), static_cast<DWORD>(longForm.size()));
  if (length > 0 && length < longForm.size()) {
    longForm.resize(length);
    return fs::path(longForm);
  }
  return fs::path(full);
}

std::optional<fs::path> LinkTarget(const fs::path& source) {
  const DWORD attributes = ::GetFileAttributesW(source.c_str());
  constexpr DWORD kLinkToFolder = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kLinkToFolder) != kLinkToFolder) return std::nullopt;
  // Opened through the link, so the handle names where it leads.
  const HANDLE folder = ::CreateFileW(source.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A link that leads nowhere cannot take anything with it.
  if (folder == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(folder, final.data(), static_cast<DWORD>(final.size()), 0);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(folder, final.data(), static_cast<DWORD>(final.size()), 0);
  }
  ::CloseHandle(folder);
  // A link whose end cannot be named is taken for the worst case.
  if (length == 0 || length >= final.size()) return SystemForm("\\");
  final.resize(length);
  // "\\?\C:\..." and "\\?\UNC\server\..." in the forms the checks know.
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
    final = L"\\\\" + final.substr(8);
  else if (final.rfind(L"\\\\?\\", 0) == 0)
    final = final.substr(4);
  return fs::weakly_canonical(fs::path(final));
}

bool SameName(const fs::path& a, const fs::path& b) {
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

// The system's shell makes every decision after our refusals itself.
int WholeCheck(const SHFILEOPSTRUCTUTF8& request) {
  std::vector<fs::path> sources;
  return Refusal(request, sources);
}

}  // namespace detail

int SHFileOperationUtf8(SHFILEOPSTRUCTUTF8* operation) {
  if (operation == nullptr) return kErrorInvalidParameter;
  operation->fAnyOperationsAborted = false;
  try {
    // The shell is given the sources as they were checked, resolved, so
    // that no other spelling of them reaches it.
    std::vector<fs::path> sources;
    if (const int refused = detail::Refusal(*operation, sources); refused != 0) return refused;
    const std::wstring from = WideList(sources);
    const std::wstring to = WideList(TargetsOf(operation->pTo));
    SHFILEOPSTRUCTW request{};
    request.hwnd = static_cast<HWND>(operation->hwnd);
    request.wFunc = operation->wFunc;
    request.pFrom = from.c_str();
    request.pTo = operation->wFunc == kFoDelete ? nullptr : to.c_str();
    request.fFlags = operation->fFlags;
    const int result = ::SHFileOperationW(&request);
    operation->fAnyOperationsAborted = request.fAnyOperationsAborted != FALSE;
    return result;
  } catch (...) {
    return kDeFailed;
  }
}

}  // namespace platform::shell
