#include "pack/CommandLine.h"

#include <algorithm>
#include <iterator>

#include "pack/PackError.h"

namespace pack {

namespace {

bool IsAllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

void SetOnce(std::optional<std::string>& slot, const std::string& option, const std::string& value) {
  if (slot) throw UsageError("option " + option + " given twice");
  slot = value;
}

// "N=FILE" with N from 1 to 9.
void AddGlyph(BuildOptions& options, const std::string& value) {
  if (value.size() < 3 || value[0] < '1' || value[0] > '9' || value[1] != '=') {
    throw UsageError("--glyph wants N=BMP with N from 1 to 9, not '" + value + "'");
  }
  const int number = value[0] - '0';
  if (!options.glyphs.emplace(number, value.substr(2)).second) {
    throw UsageError("--glyph " + std::to_string(number) + " given twice");
  }
}

Command ParseBuild(const std::vector<std::string>& args) {
  Command command;
  command.kind = CommandKind::Build;
  BuildOptions& options = command.build;
  std::vector<std::string> operands;
  bool haveOutput = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsHelp(arg)) return Command{};
    if (arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    static const char* const kOptions[] = {"-o", "--output", "--reader", "--settings", "--page-list",
                                           "--splash", "--splash-seconds", "--logo", "--glyph"};
    if (std::find(std::begin(kOptions), std::end(kOptions), arg) == std::end(kOptions)) {
      throw UsageError("unknown option " + arg);
    }
    if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "-o" || arg == "--output") {
      if (haveOutput) throw UsageError("option " + arg + " given twice");
      options.output = value;
      haveOutput = true;
    } else if (arg == "--reader") {
      SetOnce(options.reader, arg, value);
    } else if (arg == "--settings") {
      SetOnce(options.settings, arg, value);
    } else if (arg == "--page-list") {
      SetOnce(options.pageList, arg, value);
    } else if (arg == "--splash") {
      SetOnce(options.splash, arg, value);
    } else if (arg == "--splash-seconds") {
      // The reader converts the whole entry strictly: a blank or a line end
      // would make the splash stay until the program ends.
      if (!IsAllDigits(value)) {
        throw UsageError("--splash-seconds wants whole seconds in decimal digits, not '" + value + "'");
      }
      SetOnce(options.splashSeconds, arg, value);
    } else if (arg == "--logo") {
      SetOnce(options.logo, arg, value);
    } else {
      AddGlyph(options, value);
    }
  }
  if (operands.size() != 1) throw UsageError("build wants exactly one SOURCE_DIR");
  if (!haveOutput) throw UsageError("build wants -o BOOK");
  options.sourceDir = operands.front();
  return command;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("no command given");
  const std::string& name = args.front();
  if (IsHelp(name)) return Command{};
  if (name == "build") return ParseBuild(args);

  Command command;
  std::size_t operands = 0;
  if (name == "list") {
    command.kind = CommandKind::List;
    operands = 1;
  } else if (name == "cat") {
    command.kind = CommandKind::Cat;
    operands = 2;
  } else if (name == "check") {
    command.kind = CommandKind::Check;
    operands = 1;
  } else {
    throw UsageError("unknown command " + name);
  }
  if (std::any_of(args.begin() + 1, args.end(), IsHelp)) return Command{};
  if (args.size() - 1 != operands) throw UsageError(name + " wants " + std::to_string(operands) + (operands == 1 ? " argument" : " arguments"));
  command.book = args[1];
  if (command.kind == CommandKind::Cat) command.entryName = args[2];
  return command;
}

const char* UsageText() {
  return "Usage:\n"
         "  quillbook-pack build SOURCE_DIR -o BOOK [--reader PROGRAM] [--settings FILE]\n"
         "        [--page-list FILE] [--splash BMP] [--splash-seconds N] [--logo BMP]\n"
         "        [--glyph N=BMP]...\n"
         "      Makes BOOK: the reader program followed by every regular file under\n"
         "      SOURCE_DIR as a page entry named by its path (symbolic links are\n"
         "      skipped), and the options as the reader's own entries:\n"
         "        --settings        book settings (XSE1.MOXE), INI text\n"
         "        --page-list       page list (XSE2.MOXE), one entry name a line\n"
         "        --splash          splash picture (XSE0.MOXE), Windows bitmap\n"
         "        --splash-seconds  splash time in whole seconds (XSEI.MOXE)\n"
         "        --logo            toolbar logo (LOGO.MOXE), Windows bitmap\n"
         "        --glyph N=BMP     glyph of toolbar button N, 1 to 9 (BN.MOXE)\n"
         "      SOURCE_DIR may also be an EPUB or a compiled HTML help (CHM) file:\n"
         "      its files become the entries, and its reading order, first page,\n"
         "      title and author the page list and settings, unless --page-list or\n"
         "      --settings give them. Pictures (BMP above) may also be PNG, JPEG or\n"
         "      GIF files; they are stored as Windows bitmaps.\n"
         "      The reader defaults to 'quillbook' beside this tool, or to\n"
         "      ../../app/quillbook from it inside a build tree.\n"
         "  quillbook-pack list BOOK        the entry names, in archive order\n"
         "  quillbook-pack cat BOOK NAME    the content of one entry, to stdout\n"
         "  quillbook-pack check BOOK       every entry the reader would read wrongly\n"
         "  quillbook-pack --help\n";
}

}  // namespace pack
