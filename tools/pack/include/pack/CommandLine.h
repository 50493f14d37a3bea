#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// What `build` is asked to put into a book.
struct BuildOptions {
  std::string sourceDir;
  std::string output;
  std::optional<std::string> reader;
  std::optional<std::string> settings;
  std::optional<std::string> pageList;
  std::optional<std::string> splash;
  std::optional<std::string> splashSeconds;
  std::optional<std::string> logo;
  // Button number (1 to 9) to bitmap file.
  std::map<int, std::string> glyphs;
};

enum class CommandKind { Help, Build, List, Cat, Check };

struct Command {
  CommandKind kind = CommandKind::Help;
  BuildOptions build;
  std::string book;
  std::string entryName;
};

// Parses the arguments after the program name. Raises UsageError for an
// unknown command or option, a missing option value, an option given twice,
// a bad --glyph or --splash-seconds value, or a wrong number of operands.
Command ParseCommandLine(const std::vector<std::string>& args);

// The text printed for --help and after a usage error.
const char* UsageText();

}  // namespace pack
