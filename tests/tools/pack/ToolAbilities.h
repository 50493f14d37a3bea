#pragma once

#include <string>

#include "PackTool.h"

namespace packtest {

// Whether the tool under test reads HTML pages, EPUB and CHM files and
// pictures other than bitmaps (the Linux build) or leaves them out with a
// note (the Windows build, which lacks the libraries).
inline constexpr bool kToolReadsHtml = QUILLBOOK_PACK_FULL != 0;

// The program that lists the entries of its own book.
inline std::string StandInReaderPath() { return BuildTreePath(QUILLBOOK_STAND_IN_READER_PATH); }

// Standard error without the notes of a tool that leaves out the links of
// HTML pages or the title of the home page; everything else as it is.
std::string WithoutLeftOutNotes(const std::string& err);

// What the tool says after a file's name when the file is missing: the
// system's reason. Only Linux's text is pinned down; on Windows the text
// is the system's message in its own language, so only the name is.
std::string MissingFileMessage(const std::string& name);

}  // namespace packtest
