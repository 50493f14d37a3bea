#include "archive/FolderMode.h"

#include <array>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

#include "EntryPath.h"
#include "PageExtraction.h"
#include "RandomDraw.h"
#include "archive/CloseRequest.h"
#include "archive/ExtractPagesWithSeed.h"
#include "archive/FolderOwnership.h"
#include "archive/SimExe.h"
#include "platform/shell/FileOperation.h"
#include "platform/shell/ShellExecute.h"
#include "platform/system/CodePage.h"
#include "platform/system/Exception.h"
#include "platform/system/FileBytes.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Paths.h"
#include "platform/system/ProgramFile.h"
#include "platform/system/TimeOfDay.h"
#include "platform/system/Text.h"

namespace SimExe {

namespace {

namespace shell = platform::shell;
namespace sys = platform::system;

constexpr std::uint32_t kFirstNumberLimit = 30000;
constexpr std::uint32_t kSecondNumberLimit = 20000;

// The shell's path lists are fixed buffers of 256 bytes: one path and the
// two zero bytes that end the list.
constexpr std::size_t kPathBufferSize = 256;
using PathBuffer = std::array<char, kPathBufferSize>;

// Fills buffer with path and the list's end; false when the path does not fit
// or holds a zero byte, which the list would take for its end and so name
// another path than the one asked for.
bool FillPathBuffer(PathBuffer& buffer, const std::string& path) {
  buffer.fill('\0');
  if (path.size() > kPathBufferSize - 2 || path.find('\0') != std::string::npos) return false;
  std::memcpy(buffer.data(), path.data(), path.size());
  return true;
}

std::uint32_t OperationOf(const std::string& verb) {
  const std::string upper = platform::system::UpperCaseAscii(verb);
  if (upper == "MOVE") return shell::kFoMove;
  if (upper == "COPY") return shell::kFoCopy;
  if (upper == "DELETE") return shell::kFoDelete;
  if (upper == "RENAME") return shell::kFoRename;
  return 0;
}

// Draws names until one can be created as a folder of our own. Only a name
// that is taken leads to another draw; any other failure is final.
std::string CreateTemporaryFolder(const std::string& tempPath, std::uint32_t seed) {
  RandomDraw draw(seed);
  for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
    const std::uint32_t first = draw.Below(kFirstNumberLimit);
    const std::uint32_t second = draw.Below(kSecondNumberLimit);
    const std::string folder = tempPath + "TMP" + std::to_string(first) + "-" + std::to_string(second);
    switch (platform::system::CreatePrivateDir(folder)) {
      case platform::system::TPrivateDirResult::Created:
        return folder;
      case platform::system::TPrivateDirResult::Failed:
        throw sys::Exception("Cannot create folder " + folder);
      case platform::system::TPrivateDirResult::Taken:
        break;
    }
  }
  throw sys::Exception("Cannot create a temporary folder in " + tempPath + ": every name drawn is taken");
}

// The close removes the folder through the shell's path buffer; a folder
// whose longest drawn name would not fit there is refused before anything
// is written, rather than left behind with every page in it.
void RefuseFolderTheCloseCannotRemove(const std::string& tempPath) {
  constexpr std::size_t kLongestName = sizeof("TMP29999-19999") - 1;
  constexpr std::size_t kLongestTempPath = kPathBufferSize - 2 - kLongestName;
  if (tempPath.size() > kLongestTempPath) {
    throw sys::Exception("Cannot create a temporary folder in " + tempPath + ": its path is longer than " +
                         std::to_string(kLongestTempPath) + " characters");
  }
}

// Names, creates and marks the folder of this run, and sets folderPath to it
// (with "/" separators) from the moment it exists; the folder's path with a
// closing separator.
std::string MakeRunFolder(sys::WideString& folderPath, std::uint32_t seed) {
  // Until a folder of our own exists the caller holds no path, so a failure
  // here can never lead the caller to remove a folder that is not ours.
  folderPath.clear();
  // The writes move the working folder, so a relative temporary path is
  // fixed against the present one first.
  const std::string systemTemp = sys::TempFolderPath();
  if (systemTemp.empty()) throw sys::Exception("Cannot create a temporary folder: the system names none");
  const std::string tempPath =
      sys::WithClosingSeparator(sys::Utf8FromPath(std::filesystem::absolute(sys::PathFromUtf8(systemTemp))));
  RefuseFolderTheCloseCannotRemove(tempPath);
  // Folders of readers that were killed are not left for ever.
  RemoveStaleFolders(tempPath);
  const std::string folder = sys::WithClosingSeparator(CreateTemporaryFolder(tempPath, seed));
  // Handed out with "/" separators, as the browser is given it.
  folderPath = sys::PathToWide(sys::WithForwardSlashes(folder));
  MarkFolderAsOurs(folder);
  if (SelfImage().empty()) LoadSelfImage();
  return folder;
}

// An extraction begun ahead of ExtractPages: its folder (or the error that
// kept it from being made) and its writes under way.
struct BegunExtraction {
  sys::WideString folderPath;
  std::string folder;  // with a closing separator; empty until made
  std::exception_ptr error;
  std::unique_ptr<PageWrites> writes;
};

std::unique_ptr<BegunExtraction>& Begun() {
  static std::unique_ptr<BegunExtraction> begun;
  return begun;
}

}  // namespace

void BeginExtractPagesWithSeed(std::uint32_t seed) {
  if (Begun()) return;
  auto begun = std::make_unique<BegunExtraction>();
  try {
    begun->folder = MakeRunFolder(begun->folderPath, seed);
    begun->writes = std::make_unique<PageWrites>(begun->folder);
  } catch (...) {
    begun->error = std::current_exception();
  }
  Begun() = std::move(begun);
}

void BeginExtractPages() { BeginExtractPagesWithSeed(sys::MsSinceMidnight(sys::UtcTimeOfDay())); }

void AbandonBegunExtraction() {
  const std::unique_ptr<BegunExtraction> begun = std::move(Begun());
  if (!begun) return;
  if (begun->writes) begun->writes->Stop();
  if (!begun->folder.empty()) DeleteFolder(begun->folder.substr(0, begun->folder.size() - 1));
}

void ExtractPagesWithSeed(sys::WideString& folderPath, std::uint32_t seed,
                          const std::function<void()>& processMessages) {
  if (const std::unique_ptr<BegunExtraction> begun = std::move(Begun())) {
    // Taken over as it stands: the same folder, and the same end as if the
    // whole extraction ran now.
    folderPath = begun->folderPath;
    if (begun->error) std::rethrow_exception(begun->error);
    begun->writes->Finish(processMessages);
    return;
  }
  const std::string folder = MakeRunFolder(folderPath, seed);
  ExtractPageEntries(folder, processMessages);
}

void ExtractPages(sys::WideString& folderPath, const std::function<void()>& processMessages) {
  ExtractPagesWithSeed(folderPath, sys::MsSinceMidnight(sys::UtcTimeOfDay()), processMessages);
}

void MakeEntryFolders(const std::string& name, const std::string& folder) {
  const std::string path = EntryRelativePath(name);
  // Every separator closes one level, outermost first; what follows the
  // last one is the file's own name. A level that cannot be made is passed
  // over: the file's write then reports the problem.
  for (std::size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1)) {
    const std::string level = folder + path.substr(0, end);
    if (!sys::DirectoryExists(level)) sys::CreateDir(level);
  }
}

void ExtractEntry(const std::string& name, const std::string& path) {
  // A close asked for during the extraction ends it here: the caller holds
  // the folder and removes it as at every close.
  StopWhenCloseRequested();
  const std::string content = GetEntry(name);
  if (!content.empty()) SaveStringToFile(content, path);
}

void SaveStringToFile(const std::string& bytes, const std::string& path) {
  if (bytes.empty()) return;
  // Relative paths are taken from the program's folder, whatever the
  // working folder was before.
  sys::SetCurrentDir(sys::ProgramFolderPath());
  sys::SaveBytesToFile(path, bytes);
}

bool ShellFileOp(const std::string& verb, bool renameOnCollision, bool noConfirmation, bool silent,
                 bool simpleProgress, const std::string& source, const std::string& target) {
  try {
    if (!sys::DirectoryExists(source)) return false;
    PathBuffer from;
    PathBuffer to;
    // A path longer than its buffer is refused rather than cut: a shortened
    // path would name another file.
    if (!FillPathBuffer(from, source) || !FillPathBuffer(to, target)) return false;
    shell::SHFILEOPSTRUCTUTF8 operation{};
    operation.hwnd = nullptr;
    operation.wFunc = OperationOf(verb);
    operation.pFrom = from.data();
    operation.pTo = to.data();
    shell::FILEOP_FLAGS flags = 0;
    if (renameOnCollision) flags |= shell::kFofRenameOnCollision;
    if (noConfirmation) flags |= shell::kFofNoConfirmation;
    if (silent) flags |= shell::kFofSilent;
    if (simpleProgress) flags |= shell::kFofSimpleProgress;
    operation.fFlags = flags;
    return shell::SHFileOperationUtf8(&operation) == 0;
  } catch (...) {
    return false;
  }
}

bool DeleteFolder(const std::string& folder) {
  // The mark goes first: on Windows a held file keeps its folder. A folder
  // that then stays is marked again, for a later start to remove.
  const bool wasMarked = RemoveFolderMark(folder);
  const bool deleted = ShellFileOp("DELETE", false, true, true, false, folder, "");
  if (!deleted && wasMarked) LeaveFolderMark(folder);
  return deleted;
}

void OpenDocument(const std::string& target) {
  if (target.empty()) return;
  // The archive sits below the window layer and knows no window to name as
  // the owner; the shell here does not use one.
  shell::ShellExecuteUtf8(nullptr, "open", target, "", "", shell::kSwShow);
}

}  // namespace SimExe
