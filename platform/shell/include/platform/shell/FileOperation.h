#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The shell's file operation. The names follow the platform's (FO_DELETE is
// kFoDelete, SHFileOperation is SHFileOperationUtf8, its paths being UTF-8)
// and never are the platform's own: <windows.h> makes those macros, which
// would rename ours wherever both are seen. The values are the platform's.
namespace platform::shell {

// Operations of SHFileOperation.
constexpr std::uint32_t kFoMove = 1;
constexpr std::uint32_t kFoCopy = 2;
constexpr std::uint32_t kFoDelete = 3;
constexpr std::uint32_t kFoRename = 4;

// Flags of SHFileOperation.
using FILEOP_FLAGS = std::uint16_t;
constexpr FILEOP_FLAGS kFofSilent = 0x0004;
constexpr FILEOP_FLAGS kFofRenameOnCollision = 0x0008;
constexpr FILEOP_FLAGS kFofNoConfirmation = 0x0010;
constexpr FILEOP_FLAGS kFofAllowUndo = 0x0040;
constexpr FILEOP_FLAGS kFofSimpleProgress = 0x0100;
constexpr FILEOP_FLAGS kFofNoErrorUi = 0x0400;

// Non-zero results of SHFileOperation.
constexpr int kDeSameFile = 0x71;          // source and destination are the same
constexpr int kDeOpCancelled = 0x75;       // a replacement needed a confirmation nobody can give
constexpr int kDeDestSubtree = 0x76;       // the destination lies inside the source folder
constexpr int kDeRootDir = 0x74;           // the file system root is never a source
constexpr int kDeInvalidFiles = 0x7C;      // a source is missing or a path list is empty
constexpr int kErrorInvalidParameter = 87;  // an unknown operation (0, say) or unusable target list
constexpr int kDeFailed = 0x402;           // the file system refused a step

// The request. pFrom and pTo are path lists: each path ends with a zero byte
// and the list ends with an empty path, that is with two zero bytes (see
// PathList). For kFoDelete pTo is not used.
struct SHFILEOPSTRUCTUTF8 {
  void* hwnd = nullptr;  // the owner window of the shell's own windows, may be null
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

// The refusals SHFileOperationUtf8 makes itself, before the request goes
// anywhere: 0 when none applies. Runs nothing and changes nothing, so a
// refusal can be checked without risking what it protects.
//
// Paths are taken as the system resolves them (links, "." and ".." in the
// folders leading to an entry; on Windows also "/" for "\", letter case, short
// names and closing dots), never by their text alone. A root is never a
// source (kDeRootDir), however it is spelt: "/", a drive, a share. Neither
// is, for a delete, move or rename, the user's home folder, the folder
// holding the program file, or any folder above either of them. The working
// folder plays no part: a folder the process works in can still be removed.
// An operation outside the table is kErrorInvalidParameter; an empty source
// list or a missing source kDeInvalidFiles.
//
// On Linux the answer also covers what the operation below would refuse
// later (targets, collisions), so it is the operation's whole answer before
// anything is done. On Windows the system's shell makes those decisions.
int CheckFileOperation(const SHFILEOPSTRUCTUTF8& request);

// Performs the request and answers 0 on success, a non-zero code otherwise.
// CheckFileOperation's refusals come first, on every system.
//
// Windows: the system's SHFileOperationW with the request as it is (flags
// included, so the shell may show its own windows unless the flags say
// otherwise) and the system's answer.
//
// Linux: the file system does the work, with the platform's rules as
// follows. Sources are checked before anything is done: a missing source,
// an empty list or an unknown operation change nothing.
//
// - kFoDelete removes every source for good; a folder goes with everything
//   in it. A symbolic link is removed as a link: nothing it points to is
//   touched, inside or outside the tree. kFofAllowUndo moves the sources to
//   the desktop's trash instead; when that is not possible the source stays.
// - kFoCopy, kFoMove: pTo holds one destination. A destination that is an
//   existing folder receives the sources inside it under their own names;
//   otherwise it is the new path of the one source (several sources make it
//   a folder, created when missing). Missing parent folders are created.
//   Symbolic links are copied as links, never followed.
// - kFoRename: one source, one target in the same folder. A target that
//   exists already is refused (kDeFailed) unless kFofRenameOnCollision picks
//   a free name; a rename never replaces anything.
//
// Collisions (the final path of a source already exists):
// - kFofRenameOnCollision picks the first free name "X (2)", "X (3)", ...,
//   with the number before the extension of a file ("page (2).htm") and at
//   the end of a folder's name;
// - otherwise kFofNoConfirmation replaces: a file is overwritten, a folder is
//   merged into the existing one (a file never replaces a folder nor a folder
//   a file);
// - otherwise the platform would ask. No confirmation window exists here, so
//   the replacement is refused with kDeOpCancelled and nothing is changed.
//
// kFofSilent, kFofSimpleProgress and kFofNoErrorUi have nothing to act on:
// no progress or error window exists here. Paths are taken literally ("\" is
// an ordinary character of a name, "*" is not a wildcard).
int SHFileOperationUtf8(SHFILEOPSTRUCTUTF8* operation);

}  // namespace platform::shell
