#pragma once

#include <string>

namespace pack {

// The reader program's file name on this system: "quillbook", or
// "quillbook.exe" on Windows.
const char* ReaderProgramName();

// Where the reader program is taken from when --reader is not given: the
// reader's file in the tool's own folder (an installed pair), else
// "../../app/" and its name from that folder (the tool inside a build tree).
// toolPath is the tool's resolved file path. Raises PackError naming both
// places when neither holds a regular file.
std::string DefaultReaderPath(const std::string& toolPath);

// The reader program's bytes, checked to hold the entry opening text exactly
// once: the reader skips the first copy it finds as its own, so with none
// the book's first entry would go missing from every scan, and with more a
// spurious entry would appear. Raises PackError otherwise.
std::string ReadReaderProgram(const std::string& path);

}  // namespace pack
