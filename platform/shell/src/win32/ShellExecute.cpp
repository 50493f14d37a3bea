/*
 * Passes the request to the system's ShellExecuteW after converting its UTF-8 text to UTF-16, and
 * hands the system's result back unchanged. Empty text becomes a null argument, except for an
 * empty file, which is refused before the call.
 */
#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "platform/shell/ShellExecute.h"
#include "platform/system/Paths.h"

namespace platform::shell {

static_assert(kSwHide == SW_HIDE && kSwShowNormal == SW_SHOWNORMAL && kSwShow == SW_SHOW);
// Results are returned without translation, so callers can compare them with our constants only
// while these values agree.
static_assert(kSeErrFnf == SE_ERR_FNF && kSeErrPnf == SE_ERR_PNF && kSeErrAccessDenied == SE_ERR_ACCESSDENIED &&
              kSeErrNoAssoc == SE_ERR_NOASSOC);

namespace {

// UTF-16 for the system; nothing stands for "no text" (a null argument).
std::optional<std::wstring> Wide(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return platform::system::PathFromUtf8(text).native();
}

// The pointer borrows from the optional, which must therefore outlive the system call; the named
// locals in ShellExecuteUtf8 see to that.
const wchar_t* OrNull(const std::optional<std::wstring>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

std::intptr_t ShellExecuteUtf8(void* ownerWindow, const std::string& operation, const std::string& file,
                               const std::string& parameters, const std::string& directory, int showCommand) {
  try {
    const std::optional<std::wstring> wideOperation = Wide(operation);
    const std::optional<std::wstring> wideFile = Wide(file);
    const std::optional<std::wstring> wideParameters = Wide(parameters);
    const std::optional<std::wstring> wideDirectory = Wide(directory);
    if (!wideFile) return kSeErrFnf;
    const HINSTANCE result =
        ::ShellExecuteW(static_cast<HWND>(ownerWindow), OrNull(wideOperation), OrNull(wideFile),
                        OrNull(wideParameters), OrNull(wideDirectory), showCommand);
    // The HINSTANCE is no real handle but a number: above 32 means success, lower values are error
    // codes.
    return reinterpret_cast<std::intptr_t>(result);
  } catch (...) {
    // Text that is not UTF-8 names no file.
    return kSeErrFnf;
  }
}

}  // namespace platform::shell
