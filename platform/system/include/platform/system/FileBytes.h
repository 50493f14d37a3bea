#pragma once

#include <string>
#include <string_view>

namespace platform::system {

// Whether a newly created file may be started as a program.
enum class FileKind { Data, Program };

// Reads the whole file. Other processes may read and write it meanwhile.
// Raises EFOpenError ("Cannot open file %s") when it cannot be opened or is a
// folder, and EReadError when reading fails part-way.
std::string LoadBytesFromFile(const std::string& path);

// Creates the file or replaces its whole content with bytes (an empty bytes
// argument leaves an empty file). A new file gets the mode 0666 for Data and
// 0777 for Program, less the process's umask; an existing file keeps its
// mode. Raises EFCreateError ("Cannot create file %s") when the file cannot
// be created or fully written.
void SaveBytesToFile(const std::string& path, std::string_view bytes, FileKind kind = FileKind::Data);

}  // namespace platform::system
