#pragma once

#include <cstdint>
#include <string>

// Unpacking an EPUB's zip with libzip, meant to run in a confined child
// process: every file goes to a file of a private folder, inflated in
// pieces, and a record per file tells the importer its name and size.
namespace pack::epub {

// Records as ChildRecords.h writes them. A file record's text is the
// entry's name, followed by its 8-byte size; its content is whole in the
// folder, under the file's number in the archive's order ("0", "1", ...).
enum RecordKind : char {
  kFileRecord = 'F',
  kRefusalRecord = 'R',  // a file the book may not take, or a zip that cannot be read; the unpacking ends
  // Sent, with no text, after each piece of a file but the last, so that a
  // large entry on a slow disk is never taken for a child gone silent; the
  // importer skips it.
  kProgressRecord = 'P',
};

// Content is inflated and written in pieces of this size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// The path of the n-th file in folder.
std::string UnpackedPath(const std::string& folder, std::uint64_t number);

// Unpacks the zip at path into folder, writing records to fd. Each stated
// size is checked against the limits before anything of it is written,
// and an entry that holds more or less than it states is refused. Answers
// the exit code for the child.
int UnpackEpub(const std::string& path, const std::string& folder, int fd);

}  // namespace pack::epub
