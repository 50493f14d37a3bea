#pragma once

#include <optional>
#include <string>

namespace pack {

// Names inside an imported container become entry names and, in folder
// mode, file names under the book's temporary folder.

// The name with "." parts dropped, or nothing when it would leave the
// book's folder: a ".." part, a leading "/", an empty name or part.
std::optional<std::string> SafeEntryName(const std::string& name);

// Letters a to z upper-cased, as the archive stores names.
std::string AsciiUpper(std::string text);

// "%XX" escapes decoded; a "%" not followed by two hexadecimal digits stays.
std::string PercentDecode(const std::string& text);

// Whether a reference names its own scheme ("http:", "mailto:") or host
// ("//host"), so that it leads outside the book.
bool IsExternalReference(const std::string& reference);

// The entry a relative path (already decoded, without "?" or "#" parts)
// names when written in the entry fromEntry: resolved against fromEntry's
// folder, or against the book's top for a leading "/". Nothing when it
// climbs above the top.
std::optional<std::string> ResolveEntryPath(const std::string& fromEntry, const std::string& path);

// A reference to an entry of the book as a page writes it, blanks at its
// ends dropped: the path as written, the entry it names from the entry
// fromEntry, and the "?query" and "#anchor" after it.
struct EntryReference {
  std::string written;
  std::string target;
  std::string rest;
};

// Nothing for an empty reference, an anchor of the page itself, one that
// leads outside the book or above its top.
std::optional<EntryReference> ReadEntryReference(const std::string& fromEntry, const std::string& reference);

// The relative path that leads from the entry fromEntry to the entry toEntry
// ("../pictures/a.gif" from "topics/b.htm").
std::string RelativePath(const std::string& fromEntry, const std::string& toEntry);

}  // namespace pack
