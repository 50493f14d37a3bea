#pragma once

#include <string>
#include <vector>

namespace platform::system {

// The process's working folder, or empty when it cannot be read (it was
// removed, for instance).
std::string GetCurrentDir();

// Changes the working folder; false when path is not a folder we may enter.
bool SetCurrentDir(const std::string& path);

// The user's temporary folder with a closing separator. Linux: $TMPDIR when
// it is set and not empty, otherwise /tmp. Windows: the system's temporary
// path (%TMP%, %TEMP%, ...). The environment is read on every call, so a
// change is seen at once.
// (Not "GetTempPath": <windows.h> makes that name a macro.)
std::string TempFolderPath();

// The user's home folder as the environment ($HOME, %USERPROFILE%) and the
// user database (the user's profile on Windows) name it: one or two paths,
// never empty ones.
std::vector<std::string> HomeFolders();

// The root of the system drive, with a closing separator. Windows: the root
// of the drive that holds the Windows folder ("C:\"). Linux, which has no
// drive to write to, takes a per-user writable root for it: $XDG_DATA_HOME
// when it is an absolute path, otherwise ~/.local/share. The folder is
// created (with its parents, mode 0700) when it is missing, as a drive root
// always exists; failure to create it is not reported here, the first write
// below it fails instead.
std::string SystemDriveRoot();

}  // namespace platform::system
