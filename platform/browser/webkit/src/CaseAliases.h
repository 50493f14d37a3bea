#pragma once

#include <string>

#include "platform/browser/CaseInsensitivePath.h"

namespace platform::browser::webkit {

// Makes `path`, below the tree's root, exist as it is written: each part of
// it that is on disk only in another letter case gets a link of the written
// spelling beside the entry on disk (pointing at its sibling, so it cannot
// lead out of its folder). The engine then opens the page under the name
// the page wrote, and its address stays that name. True when path exists
// afterwards.
bool AliasWrittenSpelling(CaseInsensitiveTree& tree, const std::string& path);

}  // namespace platform::browser::webkit
