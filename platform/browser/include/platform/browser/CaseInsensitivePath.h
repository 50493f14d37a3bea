#pragma once

#include <optional>
#include <string>

namespace platform::browser {

// True when path is root itself or lies inside it, compared exactly and
// component by component ("/a/bc" is not inside "/a/b"). Both are absolute;
// a closing separator on root is ignored.
bool IsUnderRoot(const std::string& root, const std::string& path);

// The file on disk that path names when letter case is ignored below root:
// each component after root is taken as written when it exists, else the
// first entry of the folder that matches it without regard to ASCII case.
// Empty when path is not under root, climbs with "..", or a component has
// no match.
std::optional<std::string> ResolveCaseInsensitive(const std::string& root, const std::string& path);

}  // namespace platform::browser
