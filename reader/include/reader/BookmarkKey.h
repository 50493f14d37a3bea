#pragma once

#include <string>

namespace Unit1 {

// Where the bookmark lives under the per-user root: "\Software", then the
// reader's key, then one sub-key per book holding the value "bookmark".
inline constexpr const char* kSoftwareKey = "\\Software";
inline constexpr const char* kReaderKey = "Quillbook1.0";
inline constexpr const char* kBookmarkValue = "bookmark";

// The name of a book's bookmark key: its title followed directly by its
// number, as one key level. The key store reads "\" as a level separator
// (and a leading one as the root), so every "\" of the book's text becomes
// "/": a book can only ever name a key directly below the reader's key.
std::string BookmarkKeyName(const std::string& title, const std::string& number);

}  // namespace Unit1
