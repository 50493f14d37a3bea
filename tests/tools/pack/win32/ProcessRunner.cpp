#include "../ProcessRunner.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "testsupport/TempDir.h"

namespace packtest {

namespace {

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// One argument as the C runtime's command-line parser takes it apart again:
// quoted, with the backslashes before a quote (and before the closing one)
// doubled.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A handle the child inherits as one of its standard streams.
HANDLE Inherited(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a standard stream for the child");
  return handle;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  // Output goes to files rather than pipes, so a chatty program cannot block
  // on a full pipe while we wait for it.
  testsupport::TempDir capture;
  const std::filesystem::path outPath = capture.Path() / "stdout";
  const std::filesystem::path errPath = capture.Path() / "stderr";

  std::wstring commandLine = Quoted(Wide(program));
  for (const std::string& arg : args) commandLine += L" " + Quoted(Wide(arg));

  const HANDLE input = Inherited(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE output = Inherited(outPath.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE error = Inherited(errPath.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  DWORD startError = 0;
  // Wine now and then fails a process start with an internal error when the
  // machine is loaded; the same start a moment later goes through.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    started = ::CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process);
    startError = ::GetLastError();
    if (started || startError != ERROR_INTERNAL_ERROR) break;
  }
  ::CloseHandle(input);
  ::CloseHandle(output);
  ::CloseHandle(error);
  if (!started) throw std::runtime_error("cannot start " + program + ": error " + std::to_string(startError));

  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  ProcessResult result;
  result.exitCode = static_cast<int>(exitCode);
  result.out = testsupport::ReadFile(outPath);
  result.err = testsupport::ReadFile(errPath);
  return result;
}

}  // namespace packtest
