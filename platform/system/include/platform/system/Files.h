#pragma once

#include <string>

namespace platform::system {

// File attributes as the reader sees them. Only the read-only bit can be
// changed; the others describe what is there.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;

// True when path names something that is not a folder (symbolic links are
// followed: a link to a file counts, a dangling link does not).
bool FileExists(const std::string& path);

// True when path names a folder (symbolic links followed).
bool DirectoryExists(const std::string& path);

// Creates one folder level; its parent must already exist. False when the
// folder cannot be created or already exists.
bool CreateDir(const std::string& path);

enum class TPrivateDirResult {
  Created,  // made by this call, readable only by the user
  Taken,    // something of that name was already there and is left alone
  Failed,   // it cannot be made for another reason (no parent, no access)
};

// Creates one folder level exclusively, readable only by the user (mode 0700
// on Linux; on Windows an access list of its own, not inherited, that lets
// in the user alone): an existing folder is never adopted, so nobody else
// can have planted anything inside it.
TPrivateDirResult CreatePrivateDir(const std::string& path);

// Deletes a file (a symbolic link itself, never its target). False for a
// folder or when the file cannot be removed. On Linux the file's own
// read-only state does not stop the deletion (removing a name is governed
// by the folder's permissions); on Windows the read-only attribute does, as
// does a process that runs the file or holds it open without sharing it.
// (Not "DeleteFile": <windows.h> makes that name a macro.)
bool RemoveFile(const std::string& path);

// True when path is a folder itself, not a link to one, and belongs to this
// user: a folder nobody else can have made or replaced.
bool IsOwnRealFolder(const std::string& path);

// True while some process runs the file as its program. Linux lets such a
// file be deleted (the process keeps its copy), where Windows refuses; code
// that deletes a file to learn that its program has ended asks this first.
bool FileIsRunningProgram(const std::string& path);

// The attributes of path, or -1 when nothing is there: faDirectory for a
// folder, faArchive for any other file on Linux. faReadOnly is set when the
// file is read-only (see FileIsReadOnly). faHidden: on Linux a name starting
// with "."; on Windows the attributes are the system's own, these four bits
// of them.
int FileGetAttr(const std::string& path);

// Applies the read-only bit of attr; the other bits are ignored. On Linux
// setting it removes every write bit of the mode and clearing it adds the
// owner's write bit; on Windows it is the file's read-only attribute.
// Answers 0 on success, otherwise the system's error number. On a read-only
// medium the call fails and the file stays read-only.
int FileSetAttr(const std::string& path, int attr);

// True when the file exists and is read-only. On Linux: this process cannot
// write to it, because the mode has no write bit at all (which holds even
// for the superuser, who could otherwise write anything) or the system
// denies write access (mode bits that exclude us, a read-only mount). On
// Windows: it has the read-only attribute.
bool FileIsReadOnly(const std::string& path);

}  // namespace platform::system
