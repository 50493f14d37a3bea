#include "../ReaderRun.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

namespace e2etest {

namespace {

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

}  // namespace

struct TReaderRun::Process {
  PROCESS_INFORMATION info{};
  std::optional<int> exit;
};

TReaderRun::TReaderRun(const std::string& program, const std::string& errorFile) : m_process(new Process) {
  // The program shares the test's console, through which a close request
  // goes; a test started without one makes one first (a second one is
  // refused, which is as good).
  ::AllocConsole();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE error = ::CreateFileW(Wide(errorFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (error == INVALID_HANDLE_VALUE) {
    delete m_process;
    throw std::runtime_error("cannot make " + errorFile);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = error;
  startup.hStdError = error;
  std::wstring commandLine = L"\"" + Wide(program) + L"\"";
  // A process group of its own, so that a Ctrl+Break can be sent to it alone.
  const BOOL started = ::CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &m_process->info);
  ::CloseHandle(error);
  if (!started) {
    delete m_process;
    throw std::runtime_error("cannot start " + program);
  }
  ::CloseHandle(m_process->info.hThread);
}

TReaderRun::~TReaderRun() {
  if (!WaitExit(0)) {
    ::TerminateProcess(m_process->info.hProcess, 1);
    ::WaitForSingleObject(m_process->info.hProcess, INFINITE);
  }
  ::CloseHandle(m_process->info.hProcess);
  delete m_process;
}

std::optional<int> TReaderRun::WaitExit(int timeoutMs) {
  if (!m_process->exit &&
      ::WaitForSingleObject(m_process->info.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(m_process->info.hProcess, &code);
    m_process->exit = static_cast<int>(code);
  }
  return m_process->exit;
}

bool TReaderRun::RequestClose() {
  return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, m_process->info.dwProcessId) != FALSE;
}

}  // namespace e2etest
