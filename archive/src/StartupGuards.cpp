#include "archive/StartupGuards.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "archive/CloseRequest.h"
#include "archive/SimExe.h"
#include "platform/shell/ShellExecute.h"
#include "platform/system/FileBytes.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/ModuleImage.h"
#include "platform/system/Paths.h"
#include "platform/system/ProgramFile.h"
#include "platform/system/TickCount.h"
#include "platform/system/Text.h"

namespace SimExe {
namespace {

namespace sys = platform::system;

constexpr std::uint32_t kRetryPauseMs = 10;

// The hooks with every empty one filled with the platform's service.
TStartupHooks Resolved(const TStartupHooks& given) {
  TStartupHooks hooks = given;
  if (hooks.programFile.empty()) hooks.programFile = sys::ProgramFilePath();
  if (!hooks.postQuit) hooks.postQuit = [] {};
  if (!hooks.loadSelfImage) hooks.loadSelfImage = [path = hooks.programFile] { LoadSelfImageFrom(path); };
  if (!hooks.loadedImageByte) hooks.loadedImageByte = sys::LoadedImageByte;
  if (!hooks.fileSetAttr) hooks.fileSetAttr = sys::FileSetAttr;
  // A program file still running cannot be deleted, as on the platform the
  // reader was made for: the retry loops wait for that program to end.
  if (!hooks.deleteFile)
    hooks.deleteFile = [](const std::string& path) {
      return !sys::FileIsRunningProgram(path) && sys::RemoveFile(path);
    };
  if (!hooks.shellExecute) {
    hooks.shellExecute = [](void* owner, const std::string& operation, const std::string& file,
                            const std::string& parameters, const std::string& directory, int showCommand) {
      platform::shell::ShellExecuteUtf8(owner, operation, file, parameters, directory, showCommand);
    };
  }
  if (!hooks.tickCount) hooks.tickCount = sys::GetTickCount;
  return hooks;
}

std::string FolderOf(const std::string& path) { return sys::Utf8FromPath(sys::PathFromUtf8(path).parent_path()); }

std::string FileNameOf(const std::string& path) { return sys::Utf8FromPath(sys::PathFromUtf8(path).filename()); }

bool HasReadOnlyAttribute(const std::string& path) {
  const int attr = sys::FileGetAttr(path);
  return attr != -1 && (attr & sys::faReadOnly) != 0;
}

// As the file writer of folder mode, but the new file may be started: it is
// a copy of the program. Empty bytes write nothing.
void SaveProgramCopy(std::string_view bytes, const std::string& path, const std::string& programFile) {
  if (bytes.empty()) return;
  sys::SetCurrentDir(FolderOf(programFile));
  sys::SaveBytesToFile(path, bytes, sys::FileKind::Program);
}

void SaveSelfImageWith(const std::string& path, const TStartupHooks& hooks) {
  if (SelfImage().empty()) hooks.loadSelfImage();
  SaveProgramCopy(SelfImage(), path, hooks.programFile);
}

// Something at path that is not a plain file (a named pipe, a device, a
// folder), itself or where its link leads: no program runs from it, and
// opening one may wait for ever, so it is neither waited for nor replaced.
bool IsOtherThanAFile(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(sys::PathFromUtf8(path), error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// Waits for another process to let go of the file, then deletes it. Gives
// up after the retry limit, or at once when the program is asked to close;
// the caller goes on either way.
void DeleteWhenReleased(const std::string& path, const TStartupHooks& hooks) {
  if (IsOtherThanAFile(path)) return;
  const std::uint32_t start = hooks.tickCount();
  while (sys::FileExists(path) && !CloseRequested() && !hooks.deleteFile(path)) {
    if (static_cast<std::uint32_t>(hooks.tickCount() - start) >= hooks.retryLimitMs) return;
    if (HasReadOnlyAttribute(path)) hooks.fileSetAttr(path, sys::FileGetAttr(path) & ~sys::faReadOnly);
    PauseMs(kRetryPauseMs, hooks.waitMessages, hooks.tickCount);
  }
}

// The leftover hand-off program in the working folder. The hand-off runs
// under that name in any letter case, and file names elsewhere ignore case,
// so any spelling of it is found; "temp0a0.exe" when there is none.
std::string LeftoverHandOffFile() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = sys::Utf8FromPath(entry.path().filename());
    if (sys::UpperCaseAscii(name) == "TEMP0A0.EXE" && entry.is_regular_file(error)) return name;
  }
  return "temp0a0.exe";
}

void StartProgram(const std::string& path, const std::string& parameters, const TStartupHooks& hooks) {
  hooks.shellExecute(nullptr, "open", path, parameters, "", platform::shell::kSwShow);
}

bool SamePlace(const std::string& a, const std::string& b) {
  std::error_code error;
  const auto realA = std::filesystem::weakly_canonical(sys::PathFromUtf8(a), error);
  if (error) return false;
  const auto realB = std::filesystem::weakly_canonical(sys::PathFromUtf8(b), error);
  return !error && realA == realB;
}

// Answers false when the read-only handling is switched off, which ends the
// guards.
bool HandleReadOnlyProgramFile(const TStartupHooks& hooks) {
  const std::string& program = hooks.programFile;
  const int attr = sys::FileGetAttr(program);
  if (attr == -1 || (attr & sys::faReadOnly) == 0) return true;
  if (hooks.loadedImageByte(3) == 0) return false;
  hooks.fileSetAttr(program, attr & ~sys::faReadOnly);
  if (!HasReadOnlyAttribute(program)) return true;

  // The medium refuses the change: run from a writable copy instead,
  // unless this is that copy already (one its user may not write to):
  // starting it again would only start it again, for ever.
  const std::string copy = RelaunchCopyPath(program, hooks.driveRoot);
  if (SamePlace(copy, program)) return true;
  if (!sys::FileExists(copy)) {
    sys::CreateDir(RelaunchFolder(program, hooks.driveRoot));
    SaveSelfImageWith(copy, hooks);
  }
  StartProgram(copy, "", hooks);
  hooks.postQuit();
  return true;
}

void HandOff(const TStartupHooks& hooks) {
  hooks.loadSelfImage();
  const std::string& target = hooks.firstArgument;
  // Writing into a named pipe would wait for a reader that never comes.
  if (IsOtherThanAFile(target)) throw sys::EFCreateError(target);
  DeleteWhenReleased(target, hooks);
  if (CloseRequested()) return;
  SaveProgramCopy(SelfImage(), target, hooks.programFile);
  StartProgram(target, "deltemp", hooks);
  hooks.postQuit();
}

}  // namespace

void PauseMs(std::uint32_t ms, const std::function<void(std::uint32_t ms)>& waitMessages,
             const std::function<std::uint32_t()>& tickCount) {
  const auto now = [&tickCount] { return tickCount ? tickCount() : sys::GetTickCount(); };
  const std::uint32_t start = now();
  for (;;) {
    const std::uint32_t passed = static_cast<std::uint32_t>(now() - start);
    if (passed >= ms) return;
    if (waitMessages) {
      waitMessages(ms - passed);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms - passed));
    }
  }
}

std::string RelaunchFolder(const std::string& programFile, const std::string& driveRoot) {
  return sys::JoinPath(driveRoot.empty() ? sys::SystemDriveRoot() : driveRoot, FileNameOf(programFile));
}

std::string RelaunchCopyPath(const std::string& programFile, const std::string& driveRoot) {
  return sys::JoinPath(RelaunchFolder(programFile, driveRoot), FileNameOf(programFile));
}

void SaveSelfImage(const std::string& path) { SaveSelfImageWith(path, Resolved({})); }

void RunStartupGuards(const TStartupHooks& given) {
  const TStartupHooks hooks = Resolved(given);
  sys::SetCurrentDir(FolderOf(hooks.programFile));
  if (!HandleReadOnlyProgramFile(hooks)) return;
  if (hooks.firstArgument == "deltemp") DeleteWhenReleased(LeftoverHandOffFile(), hooks);
  if (sys::UpperCaseAscii(FileNameOf(hooks.programFile)) == "TEMP0A0.EXE") HandOff(hooks);
}

}  // namespace SimExe
