#pragma once

#include <string>
#include <string_view>
#include <vector>

// Names an author can give a page that the archive cannot hold as they are:
// a byte 0xB6 (the name terminator; in UTF-8 it is part of "ö", "ж", "ζ"
// and many more), a blank or control byte at either end (the entry scan
// trims them away), or marker text made of the name's own "#" and "!". Such a name is stored with the offending characters
// written as "%XX" escapes of their bytes ("sch%C3%B6n.htm"); every other
// name is stored as it is. The reader finds the page under either form.
namespace archive {

// True when the archive can hold name as it is.
bool ArchiveCanHoldName(std::string_view name);

// The name the archive holds for name: every character holding the byte
// 0xB6 (all the bytes of its UTF-8 sequence; a byte outside a valid
// sequence alone), every byte of 0x20 or less at the start or the end, and
// every "#" of a name that makes marker text, written as "%XX" with
// capital hexadecimal digits. A name the archive
// can hold comes back unchanged.
std::string EscapedEntryName(std::string_view name);

// The author's name that an escaped entry name stands for: the name with
// its escapes decoded, when escaping that gives the stored name back; the
// name itself otherwise.
std::string AuthorEntryName(std::string_view stored);

// The entry names a page asked for as `requested` may be stored under, in
// the order to look them up: the name itself when the archive can hold it,
// its escaped form (the author's name asked for), and the stored form
// spelt with its "%" escaped once more ("sch%25C3%25B6n.htm", the way a
// browser names the file "sch%C3%B6n.htm"). Each once.
std::vector<std::string> StoredNameCandidates(std::string_view requested);

}  // namespace archive
