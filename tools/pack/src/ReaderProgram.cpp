/*
 * Finds the reader program and loads its bytes. DefaultReaderPath looks in two places relative to
 * the packing tool, and ReadReaderProgram accepts a file only if the opening text occurs in it
 * exactly once. Both raise PackError with the paths concerned.
 */
#include "pack/ReaderProgram.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "pack/FileIo.h"
#include "pack/PackError.h"
#include "platform/system/Paths.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOpeningText = "#1!#";

// Each search resumes one byte after the last match, so overlapping matches count too: "aaa" holds
// "aa" twice.
std::size_t CountOccurrences(const std::string& bytes, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++count;
  return count;
}

}  // namespace

// The build gives the name with the system's suffix for programs.
const char* ReaderProgramName() { return QUILLBOOK_READER_PROGRAM_NAME; }

std::string DefaultReaderPath(const std::string& toolPath) {
  const fs::path folder = platform::system::PathFromUtf8(toolPath).parent_path();
  const fs::path program = platform::system::PathFromUtf8(ReaderProgramName());
  // For a tool in /b/tools/pack this gives /b/tools/pack first and /b/app second; the first
  // regular file found wins.
  const fs::path candidates[] = {folder / program, (folder / ".." / ".." / "app" / program).lexically_normal()};
  for (const fs::path& candidate : candidates) {
    // With an error code, a place that cannot be looked at counts as not found instead of raising
    // a filesystem error.
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return platform::system::Utf8FromPath(candidate);
  }
  throw PackError("no reader program found at " + platform::system::Utf8FromPath(candidates[0]) + " or " +
                  platform::system::Utf8FromPath(candidates[1]) + "; give one with --reader");
}

std::string ReadReaderProgram(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  const std::string opening(kOpeningText);
  const std::size_t copies = CountOccurrences(bytes, opening);
  if (copies != 1) {
    throw PackError(path + " is not a reader program: it holds the text \"" + opening + "\" " +
                    std::to_string(copies) + " times, the reader needs it exactly once");
  }
  return bytes;
}

}  // namespace pack
