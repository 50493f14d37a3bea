#pragma once

#include <string>

namespace Unit1 {

// The address to open for a stored bookmark in folder mode. A bookmark is
// the location of the run that stored it: in folder mode a file: address
// inside that run's "TMP…" folder of the temporary folder, which its close
// removed. Such an address, whose folder is gone, names the same page (the
// same path below the folder, the same query and fragment) in this run's
// folder, folderPrefix (ending in "/"). Any other address stays as it is.
std::string BookmarkInThisRunsFolder(const std::string& stored, const std::string& folderPrefix);

}  // namespace Unit1
