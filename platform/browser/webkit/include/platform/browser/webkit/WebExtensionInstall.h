#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::browser::webkit {

// The places a user's programs may be written to and run from, best first:
// ${XDG_RUNTIME_DIR}/quillbook when that is set, then
// ${XDG_CACHE_HOME:-~/.cache}/quillbook. Never the temporary folder, which
// is shared and often forbids running programs.
std::vector<std::string> WebExtensionPlaces();

// Writes `module` (whose SHA-256 in small hex digits is `sha256`) into a
// folder of its own under the first of `places` that takes it, and answers
// that folder; empty when none does. A place is taken when it is a folder of
// the user's alone (0700, made so when it is new), on a file system that
// runs programs, and the written module reads back with its hash and loads.
// The module is written beside its folder and renamed into it, so readers
// starting together never see a part of it, and one that is there already
// with the right bytes is used as it is.
std::string InstallWebExtension(const std::vector<std::string>& places, std::string_view module,
                                std::string_view sha256);

// The extension the program carries, installed once for the process.
const std::string& InstalledWebExtensionFolder();

}  // namespace platform::browser::webkit
