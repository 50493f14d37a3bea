/*
 * Carries out copy, move, rename and delete requests in two phases. Plan has Refusal vet and
 * resolve the sources, then turns them into Steps with final targets, changing nothing on disk;
 * WholeCheck stops there, while Run goes on to do the work. Copies walk folders recursively, moves
 * try a rename before copying and removing, and deletes use the trash or remove for good. A
 * failing step raises StepFailed, which SHFileOperationUtf8 turns into a result code.
 */
#include "platform/shell/FileOperation.h"

#include <filesystem>
#include <gio/gio.h>
#include <set>
#include <system_error>

#include "FileOperationRefusals.h"
#include "platform/system/Paths.h"

namespace platform::shell {

namespace fs = std::filesystem;

namespace {

using detail::Exists;
using detail::IsInside;
using detail::Refusal;
using detail::Resolve;
using detail::StepFailed;

// A link to a folder answers false, as does a missing path, so links are handled as single entries
// and never walked into.
bool IsRealFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// Where a path really leads, links resolved as far as the path exists.
fs::path Real(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real;
}

void Check(const std::error_code& ec) {
  if (ec) throw StepFailed{};
}

// Counts up from 2 until a name is free both on disk and among the targets of earlier steps, which
// do not exist yet. A file keeps its extension last, "notes.txt" giving "notes (2).txt"; a
// folder's dots are part of its name, "v1.2" giving "v1.2 (2)".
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
  // A missing target is a normal case, so an error here counts as nothing there and is not raised.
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
    // A failed open or increment turns the iterator into the end one, so the loop just stops.
    // Without this check a partial copy would pass for a whole one, and MoveTree would then remove
    // the source.
    Check(ec);
    return;
  }
  // Pipes, sockets and devices have no content to copy and fail the step.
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

// A folder moved onto an existing entry skips the rename, since rename() cannot merge into a
// filled folder. That case, and a move to another file system, copies first and removes the source
// only once CopyTree has returned without raising.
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
  if (targets.size() != 1 || targets.front().empty()) return kErrorInvalidParameter;
  const fs::path destination = Resolve(targets.front());
  std::error_code ec;
  const bool destinationIsFolder = fs::is_directory(destination, ec);
  if (sources.size() > 1 && !destinationIsFolder && Exists(destination)) return kErrorInvalidParameter;
  // Several sources with no entry at the destination treat it as a folder to be; Run creates it as
  // the parent of the first target.
  const bool intoFolder = destinationIsFolder || sources.size() > 1;
  std::set<fs::path> planned;
  for (const auto& source : sources) {
    Step step{source, intoFolder ? destination / source.filename() : destination};
    const bool folder = IsRealFolder(source);
    // Copying /a into /a/b would give /a/b/a, and the walk would meet its own output. A target
    // equal to the source is left to the collision check below.
    if (folder && IsInside(Real(step.target), Real(source)) && Real(step.target) != Real(source))
      return kDeDestSubtree;
    // Two sources named x.txt from different folders collide here even when the disk holds neither
    // target. Renaming is tried before the same-file test, so copying a file onto itself can yield
    // a numbered copy.
    if (Exists(step.target) || planned.count(step.target)) {
      const bool same = Real(step.target) == Real(source);
      if (flags & kFofRenameOnCollision) {
        step.target = FreeName(step.target, folder, planned);
      } else if (same) {
        return kDeSameFile;
      } else if (flags & kFofNoConfirmation) {
        // Only a folder may merge into a folder; a file or link never replaces one.
        if (folder != IsRealFolder(step.target)) return kDeFailed;
        step.replace = true;
      } else {
        return kDeOpCancelled;
      }
    }
    planned.insert(step.target);
    plan.push_back(step);
  }
  return 0;
}

int PlanRename(const std::vector<fs::path>& sources, const std::vector<std::string>& targets, FILEOP_FLAGS flags,
               std::vector<Step>& plan) {
  if (sources.size() != 1 || targets.size() != 1 || targets.front().empty()) return kErrorInvalidParameter;
  Step step{sources.front(), Resolve(targets.front())};
  // Both paths are already resolved, so differing parents mean a real move to another folder,
  // which a rename does not do.
  if (step.target.parent_path() != step.source.parent_path()) return kErrorInvalidParameter;
  if (step.target == step.source) return kDeSameFile;
  if (Exists(step.target)) {
    if (!(flags & kFofRenameOnCollision)) return kDeFailed;
    step.target = FreeName(step.target, IsRealFolder(step.source), {});
  }
  plan.push_back(step);
  return 0;
}

// Checks the request and plans its work without touching anything. Answers
// 0 with the plan filled when the request may go ahead.
int Plan(const SHFILEOPSTRUCTUTF8& request, std::vector<fs::path>& sources, std::vector<Step>& plan) {
  // Must come first: it fills sources, which both planners read.
  if (const int refused = Refusal(request, sources); refused != 0) return refused;
  if (request.wFunc == kFoDelete) return 0;

  const auto targets = ParsePathList(request.pTo);
  return request.wFunc == kFoRename ? PlanRename(sources, targets, request.fFlags, plan)
                                    : PlanCopyOrMove(sources, targets, request.fFlags, plan);
}

// Nothing is touched until the whole request is planned. Steps then run in order without rollback,
// so a failure leaves the earlier ones done.
int Run(const SHFILEOPSTRUCTUTF8& request) {
  std::vector<fs::path> sources;
  std::vector<Step> plan;
  const int refused = Plan(request, sources, plan);
  if (refused != 0) return refused;

  if (request.wFunc == kFoDelete) {
    for (const auto& source : sources) {
      if (request.fFlags & kFofAllowUndo)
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
    if (request.wFunc == kFoCopy)
      CopyTree(step.source, step.target, step.replace);
    else
      MoveTree(step.source, step.target, step.replace);
  }
  return 0;
}

}  // namespace

namespace detail {

fs::path SystemForm(const std::string& path) { return fs::absolute(platform::system::PathFromUtf8(path)); }

bool SameName(const fs::path& a, const fs::path& b) { return a == b; }

std::optional<fs::path> LinkTarget(const fs::path&) { return std::nullopt; }

int WholeCheck(const SHFILEOPSTRUCTUTF8& request) {
  std::vector<fs::path> sources;
  std::vector<Step> plan;
  return Plan(request, sources, plan);
}

}  // namespace detail

int SHFileOperationUtf8(SHFILEOPSTRUCTUTF8* operation) {
  if (operation == nullptr) return kErrorInvalidParameter;
  operation->fAnyOperationsAborted = false;
  try {
    return Run(*operation);
  } catch (...) {
    return kDeFailed;
  }
}

}  // namespace platform::shell
