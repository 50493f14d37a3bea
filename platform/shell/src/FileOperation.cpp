#include "platform/shell/FileOperation.h"

#include <filesystem>
#include <gio/gio.h>
#include <set>
#include <system_error>

#include "platform/system/Folders.h"
#include "platform/system/ProgramFile.h"

namespace platform::shell {

namespace fs = std::filesystem;
namespace sys = platform::system;

namespace {

// Failure of one step once the work has begun.
struct StepFailed {};

void Check(const std::error_code& ec) {
  if (ec) throw StepFailed{};
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool IsRealFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// The entry a path names, as the system finds it: absolute, with the folders
// that lead to it resolved (links, "." and ".."), so that no spelling of a
// path can reach another entry than the one the checks below look at. A
// closing "/" or "." names the same entry; a closing ".." is resolved like
// every other step. The last name itself is kept, so a link is acted on as a
// link. Raises StepFailed when the folders cannot be resolved.
fs::path Resolve(const fs::path& path) {
  fs::path absolute = fs::absolute(path);
  while (absolute != absolute.root_path() && (absolute.filename().empty() || absolute.filename() == "."))
    absolute = absolute.parent_path();
  std::error_code ec;
  if (absolute == absolute.root_path() || absolute.filename() == "..") {
    fs::path real = fs::weakly_canonical(absolute, ec);
    Check(ec);
    return real;
  }
  const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
  Check(ec);
  return folder / absolute.filename();
}

// Where a path really leads, links resolved as far as the path exists.
fs::path Real(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real;
}

bool IsInside(const fs::path& child, const fs::path& parent) {
  auto c = child.begin();
  for (auto p = parent.begin(); p != parent.end(); ++p, ++c) {
    if (p->empty()) continue;
    if (c == child.end() || *c != *p) return false;
  }
  return true;
}

fs::path FreeName(const fs::path& taken, bool folder, const std::set<fs::path>& planned) {
  const fs::path parent = taken.parent_path();
  const std::string stem = folder ? taken.filename().string() : taken.stem().string();
  const std::string extension = folder ? std::string() : taken.extension().string();
  for (int n = 2;; ++n) {
    fs::path candidate = parent / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!Exists(candidate) && !planned.count(candidate)) return candidate;
  }
}

// Copies one file, link or folder to its final path. Links are copied as
// links. With replace, an existing file or link there is replaced and an
// existing folder receives the folder's content; a link at the destination
// is removed first, so nothing is ever written through it.
void CopyTree(const fs::path& from, const fs::path& to, bool replace) {
  std::error_code ec;
  const fs::file_status source = fs::symlink_status(from, ec);
  Check(ec);
  const fs::file_status target = fs::symlink_status(to, ec);
  const bool targetExists = !ec && fs::exists(target);
  if (targetExists && !replace) throw StepFailed{};
  if (fs::is_directory(source)) {
    if (targetExists && !fs::is_directory(target)) throw StepFailed{};
    if (!targetExists) {
      fs::create_directory(to, from, ec);
      Check(ec);
    }
    for (fs::directory_iterator it(from, ec), end; it != end; it.increment(ec)) {
      Check(ec);
      CopyTree(it->path(), to / it->path().filename(), replace);
    }
    Check(ec);
    return;
  }
  if (!fs::is_symlink(source) && !fs::is_regular_file(source)) throw StepFailed{};
  if (targetExists) {
    if (fs::is_directory(target)) throw StepFailed{};
    fs::remove(to, ec);
    Check(ec);
  }
  if (fs::is_symlink(source))
    fs::copy_symlink(from, to, ec);
  else
    fs::copy_file(from, to, ec);
  Check(ec);
}

void RemoveTree(const fs::path& path) {
  std::error_code ec;
  // remove_all never follows a symbolic link: a link is removed as a link.
  fs::remove_all(path, ec);
  Check(ec);
}

void MoveToTrash(const fs::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const gboolean trashed = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (error != nullptr) g_error_free(error);
  if (!trashed) throw StepFailed{};
}

void MoveTree(const fs::path& from, const fs::path& to, bool replace) {
  std::error_code ec;
  const bool targetExists = Exists(to);
  if (!targetExists || !IsRealFolder(from)) {
    // rename() replaces a file or link at the destination as a whole and
    // never writes through a link.
    fs::rename(from, to, ec);
    if (!ec) return;
    if (ec != std::errc::cross_device_link) throw StepFailed{};
  }
  CopyTree(from, to, replace);
  RemoveTree(from);
}

struct Step {
  fs::path source;
  fs::path target;
  bool replace = false;
};

int PlanCopyOrMove(const std::vector<fs::path>& sources, const std::vector<std::string>& targets,
                   FILEOP_FLAGS flags, std::vector<Step>& plan) {
  if (targets.size() != 1 || targets.front().empty()) return ERROR_INVALID_PARAMETER;
  const fs::path destination = Resolve(targets.front());
  std::error_code ec;
  const bool destinationIsFolder = fs::is_directory(destination, ec);
  if (sources.size() > 1 && !destinationIsFolder && Exists(destination)) return ERROR_INVALID_PARAMETER;
  const bool intoFolder = destinationIsFolder || sources.size() > 1;
  std::set<fs::path> planned;
  for (const auto& source : sources) {
    Step step{source, intoFolder ? destination / source.filename() : destination};
    const bool folder = IsRealFolder(source);
    if (folder && IsInside(Real(step.target), Real(source)) && Real(step.target) != Real(source))
      return DE_DESTSUBTREE;
    if (Exists(step.target) || planned.count(step.target)) {
      const bool same = Real(step.target) == Real(source);
      if (flags & FOF_RENAMEONCOLLISION) {
        step.target = FreeName(step.target, folder, planned);
      } else if (same) {
        return DE_SAMEFILE;
      } else if (flags & FOF_NOCONFIRMATION) {
        if (folder != IsRealFolder(step.target)) return DE_FAILED;
        step.replace = true;
      } else {
        return DE_OPCANCELLED;
      }
    }
    planned.insert(step.target);
    plan.push_back(step);
  }
  return 0;
}

int PlanRename(const std::vector<fs::path>& sources, const std::vector<std::string>& targets, FILEOP_FLAGS flags,
               std::vector<Step>& plan) {
  if (sources.size() != 1 || targets.size() != 1 || targets.front().empty()) return ERROR_INVALID_PARAMETER;
  Step step{sources.front(), Resolve(targets.front())};
  if (step.target.parent_path() != step.source.parent_path()) return ERROR_INVALID_PARAMETER;
  if (step.target == step.source) return DE_SAMEFILE;
  if (Exists(step.target)) {
    if (!(flags & FOF_RENAMEONCOLLISION)) return DE_FAILED;
    step.target = FreeName(step.target, IsRealFolder(step.source), {});
  }
  plan.push_back(step);
  return 0;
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
    const fs::path real = fs::weakly_canonical(path, ec);
    if (!ec) folders.push_back(real);
  };
  for (const auto& home : sys::HomeFolders()) add(home);
  add(fs::path(sys::ProgramFilePath()).parent_path().string());
  return folders;
}

bool IsProtected(const fs::path& source, const std::vector<fs::path>& protectedFolders) {
  if (source == source.root_path()) return true;
  for (const auto& folder : protectedFolders) {
    if (IsInside(folder, source)) return true;
  }
  return false;
}

// Checks the request and plans its work without touching anything. Answers
// 0 with the plan filled when the request may go ahead.
int Plan(const SHFILEOPSTRUCT& request, std::vector<fs::path>& sources, std::vector<Step>& plan) {
  if (request.wFunc < FO_MOVE || request.wFunc > FO_RENAME) return ERROR_INVALID_PARAMETER;
  const bool removesSource = request.wFunc != FO_COPY;
  const std::vector<fs::path> protectedFolders = removesSource ? ProtectedFolders() : std::vector<fs::path>{};
  for (const auto& path : ParsePathList(request.pFrom)) {
    const fs::path source = Resolve(path);
    if (IsProtected(source, protectedFolders)) return DE_ROOTDIR;
    if (!Exists(source)) return DE_INVALIDFILES;
    sources.push_back(source);
  }
  if (sources.empty()) return DE_INVALIDFILES;
  if (request.wFunc == FO_DELETE) return 0;

  const auto targets = ParsePathList(request.pTo);
  return request.wFunc == FO_RENAME ? PlanRename(sources, targets, request.fFlags, plan)
                                    : PlanCopyOrMove(sources, targets, request.fFlags, plan);
}

int Run(const SHFILEOPSTRUCT& request) {
  std::vector<fs::path> sources;
  std::vector<Step> plan;
  const int refused = Plan(request, sources, plan);
  if (refused != 0) return refused;

  if (request.wFunc == FO_DELETE) {
    for (const auto& source : sources) {
      if (request.fFlags & FOF_ALLOWUNDO)
        MoveToTrash(source);
      else
        RemoveTree(source);
    }
    return 0;
  }
  for (const auto& step : plan) {
    std::error_code ec;
    fs::create_directories(step.target.parent_path(), ec);
    Check(ec);
    if (request.wFunc == FO_COPY)
      CopyTree(step.source, step.target, step.replace);
    else
      MoveTree(step.source, step.target, step.replace);
  }
  return 0;
}

}  // namespace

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

std::vector<std::string> ParsePathList(const char* list) {
  std::vector<std::string> paths;
  if (list == nullptr) return paths;
  while (*list != '\0') {
    paths.emplace_back(list);
    list += paths.back().size() + 1;
  }
  return paths;
}

int CheckFileOperation(const SHFILEOPSTRUCT& request) {
  try {
    std::vector<fs::path> sources;
    std::vector<Step> plan;
    return Plan(request, sources, plan);
  } catch (...) {
    return DE_FAILED;
  }
}

int SHFileOperation(SHFILEOPSTRUCT* operation) {
  if (operation == nullptr) return ERROR_INVALID_PARAMETER;
  operation->fAnyOperationsAborted = false;
  try {
    return Run(*operation);
  } catch (...) {
    return DE_FAILED;
  }
}

}  // namespace platform::shell
