#include "FileOperationRefusals.h"

#include <system_error>

#include "platform/system/Folders.h"
#include "platform/system/Paths.h"
#include "platform/system/ProgramFile.h"

namespace platform::shell::detail {

namespace fs = std::filesystem;
namespace sys = platform::system;

namespace {

void Check(const std::error_code& ec) {
  if (ec) throw StepFailed{};
}

// The folders whose loss would take the user's files or the program with
// them: the home folder and the program's own folder, each with every folder
// above it (the root among them). A folder that cannot be resolved is left
// out; the root is refused on its own.
std::vector<fs::path> ProtectedFolders() {
  std::vector<fs::path> folders;
  const auto add = [&folders](const std::string& path) {
    std::error_code ec;
    if (path.empty()) return;
    const fs::path real = fs::weakly_canonical(SystemForm(path), ec);
    if (!ec) folders.push_back(real);
  };
  for (const auto& home : sys::HomeFolders()) add(home);
  add(sys::ProgramFolderPath());
  return folders;
}

bool IsProtected(const fs::path& source, const std::vector<fs::path>& protectedFolders) {
  if (sys::IsRootPath(sys::Utf8FromPath(source))) return true;
  for (const auto& folder : protectedFolders) {
    if (IsInside(folder, source)) return true;
  }
  return false;
}

// Every level after the root names an entry of its own: on Windows no
// device (CON, NUL, ...) and no stream ("folder::$INDEX_ALLOCATION" is the
// folder itself to the system, whatever its text).
bool IsPlainPath(const fs::path& path) {
  const std::string text = sys::Utf8FromPath(path);
  for (std::size_t at = sys::RootLength(text); at < text.size();) {
    std::size_t end = at;
    while (end < text.size() && !sys::IsPathSeparator(text[end])) ++end;
    const std::string_view level = std::string_view(text).substr(at, end - at);
    if (!level.empty() && level != "." && !sys::IsPlainName(level)) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

fs::path Resolve(const std::string& path) {
  fs::path absolute = SystemForm(path);
  while (!sys::IsRootPath(sys::Utf8FromPath(absolute)) && (absolute.filename().empty() || absolute.filename() == "."))
    absolute = absolute.parent_path();
  // A root is one by its text alone; nothing above it can be resolved.
  if (sys::IsRootPath(sys::Utf8FromPath(absolute))) return absolute;
  std::error_code ec;
  if (absolute.filename() == "..") {
    fs::path real = fs::weakly_canonical(absolute, ec);
    Check(ec);
    return real;
  }
  const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
  Check(ec);
  return folder / absolute.filename();
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool IsInside(const fs::path& child, const fs::path& parent) {
  auto c = child.begin();
  for (auto p = parent.begin(); p != parent.end(); ++p, ++c) {
    if (p->empty()) continue;
    if (c == child.end() || !SameName(*c, *p)) return false;
  }
  return true;
}

int Refusal(const SHFILEOPSTRUCTUTF8& request, std::vector<fs::path>& sources) {
  if (request.wFunc < kFoMove || request.wFunc > kFoRename) return kErrorInvalidParameter;
  const bool removesSource = request.wFunc != kFoCopy;
  const std::vector<fs::path> protectedFolders = removesSource ? ProtectedFolders() : std::vector<fs::path>{};
  for (const auto& path : ParsePathList(request.pFrom)) {
    const fs::path source = Resolve(path);
    if (!IsPlainPath(source)) return kErrorInvalidParameter;
    if (IsProtected(source, protectedFolders)) return kDeRootDir;
    if (const auto target = LinkTarget(source); target && IsProtected(*target, protectedFolders)) return kDeRootDir;
    if (!Exists(source)) return kDeInvalidFiles;
    sources.push_back(source);
  }
  return sources.empty() ? kDeInvalidFiles : 0;
}

}  // namespace platform::shell::detail

namespace platform::shell {

std::string PathList(std::initializer_list<std::string> paths) {
  std::string list;
  for (const auto& path : paths) {
    list += path;
    list += '\0';
  }
  list += '\0';
  if (paths.size() == 0) list += '\0';
  return list;
}

int CheckFileOperation(const SHFILEOPSTRUCTUTF8& request) {
  try {
    return detail::WholeCheck(request);
  } catch (...) {
    return kDeFailed;
  }
}

std::vector<std::string> ParsePathList(const char* list) {
  std::vector<std::string> paths;
  if (list == nullptr) return paths;
  while (*list != '\0') {
    paths.emplace_back(list);
    list += paths.back().size() + 1;
  }
  return paths;
}

}  // namespace platform::shell
