#pragma once

#include <string>
#include <string_view>

namespace platform::system {

// Whether a newly created file may be started as a program.
enum class FileKind { Data, Program };

// Reads the whole file, in binary. Other processes may read and write it
// meanwhile. Paths are UTF-8 (Paths.h).
// Raises EFOpenError ("Cannot open file %s") when it cannot be opened or is a
// folder, and EReadError when reading fails part-way.
std::string LoadBytesFromFile(const std::string& path);

// Creates the file or replaces its whole content with bytes (an empty bytes
// argument leaves an empty file), in binary on every system. On Linux a new
// file gets the mode 0666 for Data and 0777 for Program, less the process's
// umask; on Windows both kinds are alike, as any file may be started there.
// An existing file keeps its mode or attributes. Raises EFCreateError ("Cannot create file %s") when the file cannot
// be created or fully written.
void SaveBytesToFile(const std::string& path, std::string_view bytes, FileKind kind = FileKind::Data);

// SaveBytesToFile for a file that is not there yet, made so that it appears
// under its name only once it holds every byte: on Linux an unnamed file in
// the same folder, named when complete, which also keeps the file's making
// short where the folder is busy with other threads' files. Where the system
// cannot do that, or the name is taken, it is SaveBytesToFile itself.
void SaveBytesToNewFile(const std::string& path, std::string_view bytes, FileKind kind = FileKind::Data);

}  // namespace platform::system
