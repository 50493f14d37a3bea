/*
 * Opens a file, folder or URI on a GLib desktop and answers with the shell's result codes. The
 * request is checked first, then takes one of three routes: text with a URI scheme goes straight
 * to the default handler, an executable regular file is started as a program, and anything else
 * that exists is turned into a file URI for its default handler. Parameters reach only a started
 * program; the owner window and show command are ignored.
 */
#include "platform/shell/ShellExecute.h"

#include <algorithm>
#include <cctype>
#include <gio/gio.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/shell/CommandLine.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Paths.h"

namespace platform::shell {

namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};

bool IsOpenOperation(const std::string& operation) {
  std::string folded = operation;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded.empty() || folded == "open";
}

// A scheme of two letters or more followed by ":"; a single letter before
// ":" would be a drive name, which this side of the platform has none of.
bool LooksLikeUri(const std::string& file) {
  GText scheme(g_uri_parse_scheme(file.c_str()));
  return scheme != nullptr && std::char_traits<char>::length(scheme.get()) > 1;
}

// JoinPath lets an absolute right-hand side win, so an absolute file ignores both folders. With
// working folder /home/u, directory "docs" and file "a.txt" the result is /home/u/docs/a.txt; an
// empty directory leaves /home/u/a.txt.
std::string Resolve(const std::string& file, const std::string& directory) {
  const std::string base = platform::system::JoinPath(platform::system::GetCurrentDir(), directory);
  return platform::system::JoinPath(platform::system::WithClosingSeparator(base), file);
}

// The regular-file test matters because folders usually carry the execute bit too, and they must
// go to the default handler.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::intptr_t LaunchDefault(const std::string& uri) {
  GError* rawError = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &rawError);
  std::unique_ptr<GError, GErrorDeleter> error(rawError);
  return launched ? kShellExecuteOk : kSeErrNoAssoc;
}

std::intptr_t StartProgram(const std::string& path, const std::string& parameters, const std::string& directory) {
  std::vector<std::string> arguments{path};
  for (auto& argument : SplitCommandLine(parameters)) arguments.push_back(std::move(argument));
  std::vector<gchar*> argv;
  // argv borrows each string's buffer, so arguments must be complete before this loop and stay
  // unchanged until the spawn call returns.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GError* rawError = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an
  // intermediate child that it reaps at once, so the program is nobody's
  // child here and leaves no zombie when it ends.
  const gboolean started = g_spawn_async(directory.empty() ? nullptr : directory.c_str(), argv.data(), nullptr,
                                         G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &rawError);
  std::unique_ptr<GError, GErrorDeleter> error(rawError);
  return started ? kShellExecuteOk : kSeErrAccessDenied;
}

}  // namespace

std::intptr_t ShellExecuteUtf8(void* /*ownerWindow*/, const std::string& operation, const std::string& file,
                           const std::string& parameters, const std::string& directory, int /*showCommand*/) {
  if (!IsOpenOperation(operation)) return kSeErrNoAssoc;
  if (file.empty()) return kSeErrFnf;
  // Checked before the URI test, so a missing directory fails the call even when file is a URI.
  if (!directory.empty() && !platform::system::DirectoryExists(directory)) return kSeErrPnf;
  if (LooksLikeUri(file)) return LaunchDefault(file);
  const std::string path = Resolve(file, directory);
  struct stat info {};
  // Tells a missing file apart from one without a handler, which LaunchDefault would report as
  // kSeErrNoAssoc.
  if (::stat(path.c_str(), &info) != 0) return kSeErrFnf;
  if (IsExecutableFile(path)) return StartProgram(path, parameters, directory);
  GError* rawError = nullptr;
  // GLib converts absolute paths only, so this yields null when the working folder could not be
  // read and the path stayed relative.
  GText uri(g_filename_to_uri(path.c_str(), nullptr, &rawError));
  std::unique_ptr<GError, GErrorDeleter> error(rawError);
  if (uri == nullptr) return kSeErrFnf;
  return LaunchDefault(uri.get());
}

}  // namespace platform::shell
