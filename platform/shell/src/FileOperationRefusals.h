#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/FileOperation.h"

namespace platform::shell::detail {

// Raised when a path cannot be resolved or a step of the work fails.
struct StepFailed {};

// The entry a path names, as the system finds it: absolute, with the folders
// that lead to it resolved (links, "." and ".."), so that no spelling of a
// path can reach another entry than the one the checks look at. A closing
// separator or "." names the same entry; a closing ".." is resolved like
// every other step. The last name itself is kept, so a link is acted on as a
// link. Raises StepFailed when the folders cannot be resolved.
std::filesystem::path Resolve(const std::string& path);

// True when an entry exists at path, links not followed.
bool Exists(const std::filesystem::path& path);

// True when child is parent or lies inside it, component by component, in
// the letter case rules of the system's names.
bool IsInside(const std::filesystem::path& child, const std::filesystem::path& parent);

// The refusals every system makes before the work: an operation outside the
// table, a protected or missing source, no source at all. Fills sources
// with the resolved sources when there is none (answer 0).
int Refusal(const SHFILEOPSTRUCTUTF8& request, std::vector<std::filesystem::path>& sources);

// What the system itself makes of a path before it looks for it, absolute.
// Linux: the path as written, made absolute; its links and ".." are
// resolved by Resolve. Windows: the full path as the system forms it ("."
// and ".." taken out by their text, as Windows does, closing dots and
// blanks dropped), with the long form of short names. posix/ and win32/
// each give it.
std::filesystem::path SystemForm(const std::string& path);

// Where a source that is a link leads, when the system's own operation
// might act on what it leads to rather than on the link: on Windows the
// final path of a junction or symbolic link to a folder. Nothing on Linux,
// where this layer removes and copies a link as a link. posix/ and win32/
// each give it.
std::optional<std::filesystem::path> LinkTarget(const std::filesystem::path& source);

// True when the two names of one level are the same name to the file
// system: byte for byte on Linux; on Windows without regard to letter case,
// by the system's own case table. posix/ and win32/ each give it.
bool SameName(const std::filesystem::path& a, const std::filesystem::path& b);

// CheckFileOperation's answer, which may raise: Refusal, and on Linux also
// what the work itself would refuse. posix/ and win32/ each give it.
int WholeCheck(const SHFILEOPSTRUCTUTF8& request);

}  // namespace platform::shell::detail
