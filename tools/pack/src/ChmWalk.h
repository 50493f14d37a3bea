#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reading a compiled HTML help file with chmlib, meant to run in a confined
// child process: the walk writes what it finds as records to a descriptor,
// and the importer reads them back.
namespace pack::chm {

// A record is its kind, a 4-byte little-endian text length and the text;
// a file record's text is the file's name, followed by an 8-byte length
// and that many bytes of content.
enum RecordKind : char {
  kFileRecord = 'F',
  kTitleRecord = 'T',
  kContentsRecord = 'C',      // the contents file #SYSTEM names
  kDefaultTopicRecord = 'D',
  kRefusalRecord = 'R',       // a file the book may not take; the walk ends
  kFaultRecord = 'E',         // why the file is not a valid CHM; the walk ends
};

// The exit code of a walk that failed inside a file record.
constexpr int kUnpackFailedCode = 3;
// The exit code of a walk that ran out of the memory it may use.
constexpr int kOutOfMemoryCode = 4;

// Every file of the help file: the union of chmlib's listing, the names of
// the #SYSTEM description (contents and index files), the pages the
// contents and index files name and every name a page or style sheet links
// to, each looked up with chm_resolve_object, so that a directory chunk
// the listing skips loses nothing that anything names. Answers the exit
// code for the child.
int WalkChm(const std::string& path, int fd);

// The entry a contents or index file's "Local" value names, the anchor
// gone: a "help.chm::/page.htm" form (with or without a scheme) names the
// page from the help file's root when help.chm is helpFile, and nothing
// when it names another help file.
std::optional<std::string> LocalEntry(const std::string& contentsName, std::string local, const std::string& helpFile);

// The pages a contents or index file's "Local" values name, in its order.
std::vector<std::string> ContentsOrder(const std::string& contentsName, const std::string& contents,
                                       const std::string& helpFile);

// The part of a "ms-its:help.chm::/a.htm", "mk:@MSITStore:help.chm::/a.htm"
// or plain "help.chm::/a.htm" reference after "::" when it names the help
// file helpFile, else nothing.
std::optional<std::string> SameFileTarget(const std::string& reference, const std::string& helpFile);

}  // namespace pack::chm
