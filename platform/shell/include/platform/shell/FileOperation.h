#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform::shell {

// Operations of SHFileOperation.
constexpr std::uint32_t FO_MOVE = 1;
constexpr std::uint32_t FO_COPY = 2;
constexpr std::uint32_t FO_DELETE = 3;
constexpr std::uint32_t FO_RENAME = 4;

// Flags of SHFileOperation.
using FILEOP_FLAGS = std::uint16_t;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_RENAMEONCOLLISION = 0x0008;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_SIMPLEPROGRESS = 0x0100;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

// Non-zero results of SHFileOperation.
constexpr int DE_SAMEFILE = 0x71;          // source and destination are the same
constexpr int DE_OPCANCELLED = 0x75;       // a replacement needed a confirmation nobody can give
constexpr int DE_DESTSUBTREE = 0x76;       // the destination lies inside the source folder
constexpr int DE_ROOTDIR = 0x74;           // the file system root is never a source
constexpr int DE_INVALIDFILES = 0x7C;      // a source is missing or a path list is empty
constexpr int ERROR_INVALID_PARAMETER = 87;  // an unknown operation (0, say) or unusable target list
constexpr int DE_FAILED = 0x402;           // the file system refused a step

// The request. pFrom and pTo are path lists: each path ends with a zero byte
// and the list ends with an empty path, that is with two zero bytes (see
// PathList). For FO_DELETE pTo is not used.
struct SHFILEOPSTRUCT {
  void* hwnd = nullptr;  // opaque owner window, not used
  std::uint32_t wFunc = 0;
  const char* pFrom = nullptr;
  const char* pTo = nullptr;
  FILEOP_FLAGS fFlags = 0;
  bool fAnyOperationsAborted = false;  // always answered false: nothing can abort
  void* hNameMappings = nullptr;       // name mappings are not offered
  const char* lpszProgressTitle = nullptr;
};

// Builds a path list buffer: the paths, each followed by a zero byte, and a
// closing zero byte. Keep the string alive while a record points into it.
std::string PathList(std::initializer_list<std::string> paths);

// The paths of a list buffer, up to the empty one; none for a null pointer.
std::vector<std::string> ParsePathList(const char* list);

// What SHFileOperation answers for the request before it does anything: 0
// when nothing refuses it, the refusal otherwise. Runs nothing and changes
// nothing, so a refusal can be checked without risking what it protects.
int CheckFileOperation(const SHFILEOPSTRUCT& request);

// Performs the request on the file system and answers 0 on success, one of
// the codes above otherwise. Sources are checked before anything is done:
// a missing source, an empty list or an unknown operation change nothing.
//
// Paths are taken as the system resolves them (links, "." and ".." in the
// folders leading to an entry), never by their text alone. The root is never
// a source (DE_ROOTDIR), whatever the spelling. Neither is, for a delete,
// move or rename, the user's home folder, the folder holding the program
// file, or any folder above either of them. The working folder plays no part:
// a folder the process works in can still be removed.
//
// - FO_DELETE removes every source for good; a folder goes with everything
//   in it. A symbolic link is removed as a link: nothing it points to is
//   touched, inside or outside the tree. FOF_ALLOWUNDO moves the sources to
//   the desktop's trash instead; when that is not possible the source stays.
// - FO_COPY, FO_MOVE: pTo holds one destination. A destination that is an
//   existing folder receives the sources inside it under their own names;
//   otherwise it is the new path of the one source (several sources make it
//   a folder, created when missing). Missing parent folders are created.
//   Symbolic links are copied as links, never followed.
// - FO_RENAME: one source, one target in the same folder. A target that
//   exists already is refused (DE_FAILED) unless FOF_RENAMEONCOLLISION picks
//   a free name; a rename never replaces anything.
//
// Collisions (the final path of a source already exists):
// - FOF_RENAMEONCOLLISION picks the first free name "X (2)", "X (3)", ...,
//   with the number before the extension of a file ("page (2).htm") and at
//   the end of a folder's name;
// - otherwise FOF_NOCONFIRMATION replaces: a file is overwritten, a folder is
//   merged into the existing one (a file never replaces a folder nor a folder
//   a file);
// - otherwise the platform would ask. No confirmation window exists here, so
//   the replacement is refused with DE_OPCANCELLED and nothing is changed.
//
// FOF_SILENT, FOF_SIMPLEPROGRESS and FOF_NOERRORUI have nothing to act on:
// no progress or error window exists here. Paths are taken literally ("\" is
// an ordinary character of a name, "*" is not a wildcard).
int SHFileOperation(SHFILEOPSTRUCT* operation);

}  // namespace platform::shell
