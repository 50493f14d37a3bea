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
  // Threads that compress; 0 means one per core.
  unsigned jobs = 0;
};

enum class CommandKind { Help, Build, Init, List, Cat, Check };

struct Command {
  CommandKind kind = CommandKind::Help;
  // For Help: the sub-command whose help is asked for, empty for the tool's.
  std::string helpTopic;
  BuildOptions build;
  // The BOOK operand of list, cat and check; the PAGES_DIR of init.
  std::string operand;
  // init's --contents FILE: the contents file a contents page is made from.
  std::optional<std::string> contents;
  std::string entryName;
};

// Parses the arguments after the program name. --help or -h anywhere asks
// for the help of the sub-command before it (or of the tool). Raises
// UsageError for an unknown command or option, a missing option value, an
// option given twice, a bad option value, or a wrong number of operands.
Command ParseCommandLine(const std::vector<std::string>& args);

// The help of one sub-command, or of the whole tool for an empty name.
std::string UsageText(const std::string& command = {});

}  // namespace pack
