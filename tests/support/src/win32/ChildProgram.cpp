/*
 * Starts a program with one argument and waits for it or ends it through its process handle. The
 * ended flag, shared by WaitForEnd and Kill, is set once the process is known to be over; the
 * destructor kills first and closes the handle after, since Kill still needs it.
 */
#include "testsupport/ChildProgram.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace {

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).native();
}

}  // namespace

std::string WaitingProgramPath() {
  // The build names the program by its path on the build machine; under
  // Wine that machine's root is drive Z:, as the test runner has it.
  std::string path = QUILLBOOK_WAITING_PROGRAM;
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  return path;
}

struct TChildProgram::Handle {
  PROCESS_INFORMATION process{};
  bool ended = false;
};

TChildProgram::TChildProgram(const std::string& program, const std::string& argument) : m_handle(new Handle) {
  // The quotes keep a program path with spaces in one piece; CreateProcessW may write to this
  // buffer, so it must not be constant.
  std::wstring commandLine = L"\"" + Wide(program) + L"\" " + Wide(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!::CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &m_handle->process)) {
    delete m_handle;
    throw std::runtime_error("cannot start " + program);
  }
  ::CloseHandle(m_handle->process.hThread);
}

TChildProgram::~TChildProgram() {
  Kill();
  ::CloseHandle(m_handle->process.hProcess);
  delete m_handle;
}

bool TChildProgram::WaitForEnd(int timeoutMs) {
  // A timeout leaves the flag false, so a later call waits again.
  if (!m_handle->ended)
    m_handle->ended = ::WaitForSingleObject(m_handle->process.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
  return m_handle->ended;
}

void TChildProgram::Kill() {
  if (m_handle->ended) return;
  ::TerminateProcess(m_handle->process.hProcess, 1);
  ::WaitForSingleObject(m_handle->process.hProcess, INFINITE);
  m_handle->ended = true;
}

}  // namespace testsupport
