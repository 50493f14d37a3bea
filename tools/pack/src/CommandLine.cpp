/*
 * Turns the arguments of the tool into a Command and writes its usage texts, both from the same
 * two tables, so what is parsed and what is explained stay together. ParseCommandLine finds the
 * sub-command, answers requests for help, then sorts the remaining arguments into operands and
 * options; the apply function of a build option checks its value and stores it. Bad input leaves
 * as a UsageError. Nothing here opens a file or checks that one exists.
 */
#include "pack/CommandLine.h"

#include <algorithm>
#include <functional>

#include "pack/PackError.h"
#include "pack/PageReferences.h"
#include "pack/ReaderProgram.h"
#include "toolcommon/PrintableText.h"

namespace pack {

namespace {

using toolcommon::IsHelpArgument;

// The empty string is refused too, and so are signs, blanks and points: "-5", " 5" and "1.5" all
// fail.
bool IsAllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Refuses a second value instead of letting the last one win. An empty value still fills the slot,
// so it counts as given.
void SetOnce(std::optional<std::string>& slot, const std::string& option, const std::string& value) {
  if (slot) throw UsageError("option " + option + " given twice");
  slot = value;
}

// "N=FILE" with N from 1 to 9.
void AddGlyph(BuildOptions& options, const std::string& value) {
  if (value.size() < 3 || value[0] < '1' || value[0] > '9' || value[1] != '=') {
    throw UsageError("--glyph wants N=PICTURE with N from 1 to 9, not '" + value + "'");
  }
  // "7=a.bmp" gives number 7 and picture "a.bmp". The size test above means at least one character
  // follows the "=", and only the first "=" separates, so a file name may hold others.
  const int number = value[0] - '0';
  // emplace leaves an existing entry alone and reports false, which is how a repeated number is
  // noticed.
  if (!options.glyphs.emplace(number, value.substr(2)).second) {
    throw UsageError("--glyph " + std::to_string(number) + " given twice");
  }
}

void SetSplashSeconds(BuildOptions& options, const std::string& option, const std::string& value) {
  // The reader converts the whole entry strictly: a blank or a line end
  // would make the splash stay until the program ends.
  if (!IsAllDigits(value)) {
    throw UsageError("--splash-seconds wants whole seconds in decimal digits, not '" + value + "'");
  }
  // Kept as the text given, not as a number, so leading zeros stay and no upper limit applies
  // here.
  SetOnce(options.splashSeconds, option, value);
}

void SetJobs(BuildOptions& options, const std::string& option, const std::string& value) {
  // The order matters: digits only and at most four of them mean that std::stoi can neither fail
  // nor overflow. "0008" is 8 threads, "0000" is refused as zero and "10000" as too long.
  if (!IsAllDigits(value) || value.size() > 4 || std::stoi(value) == 0) {
    throw UsageError(option + " wants a number of threads from 1, not '" + value + "'");
  }
  options.jobs = static_cast<unsigned>(std::stoi(value));
}

// One option of build: its spellings, the value it takes and what it does.
struct OptionDefinition {
  // Matched whole by FindOption, so "--output=x" or "-j4" is no spelling of an option. UsageText
  // prints them in this order.
  std::vector<std::string> spellings;
  // The name of the value in the usage text. Each option takes exactly one value, as the parser
  // reads the next argument without asking.
  const char* value;
  const char* help;
  // Gets the spelling the user typed, so that an error names "-o" or "--output" as it was written.
  std::function<void(BuildOptions&, const std::string& spelling, const std::string& value)> apply;
};

// Built at the first call and kept until the program ends, so the pointers FindOption returns stay
// valid. A new row is enough for an option to be parsed and to appear in the help of build, in the
// order of the rows.
const std::vector<OptionDefinition>& BuildOptionDefinitions() {
  static const std::vector<OptionDefinition> definitions = {
      {{"-o", "--output"}, "BOOK", "the book to write (replaced only once it is complete)",
       [](BuildOptions& o, const std::string& s, const std::string& v) {
         // output is a plain string, not an optional, so being empty is what marks it as not
         // given; ParseCommandLine uses the same test to demand it.
         if (!o.output.empty()) throw UsageError("option " + s + " given twice");
         o.output = v;
       }},
      {{"--settings"}, "FILE", "book settings (XSE1.MOXE), INI text; make one with init",
       [](BuildOptions& o, const std::string& s, const std::string& v) { SetOnce(o.settings, s, v); }},
      {{"--page-list"}, "FILE", "page list (XSE2.MOXE), one entry name a line",
       [](BuildOptions& o, const std::string& s, const std::string& v) { SetOnce(o.pageList, s, v); }},
      {{"--splash"}, "PICTURE", "splash picture (XSE0.MOXE)",
       [](BuildOptions& o, const std::string& s, const std::string& v) { SetOnce(o.splash, s, v); }},
      {{"--splash-seconds"}, "N", "splash time in whole seconds (XSEI.MOXE)", SetSplashSeconds},
      {{"--logo"}, "PICTURE", "toolbar logo (LOGO.MOXE)",
       [](BuildOptions& o, const std::string& s, const std::string& v) { SetOnce(o.logo, s, v); }},
      {{"--glyph"}, "N=PICTURE", "glyph of toolbar button N, 1 to 9 (BN.MOXE); may be repeated",
       [](BuildOptions& o, const std::string&, const std::string& v) { AddGlyph(o, v); }},
      {{"--reader"}, "PROGRAM", "the reader program the book starts with",
       [](BuildOptions& o, const std::string& s, const std::string& v) { SetOnce(o.reader, s, v); }},
      {{"-j", "--jobs"}, "N", "threads that compress (default: one per core)", SetJobs},
  };
  return definitions;
}

// One sub-command: its operands and how its arguments become a command.
struct CommandDefinition {
  const char* name;
  CommandKind kind;
  // The names shown in the synopsis; their count is also the number of operands ParseCommandLine
  // insists on.
  std::vector<const char*> operands;
  // Written without a full stop, because UsageText adds one in the help of a single command and
  // none in the list of all commands.
  const char* summary;
  const char* details;
  // When false, FindOption is not asked at all, so "list -o x" is an unknown option and not a
  // stray setting.
  bool takesBuildOptions;
};

// Each row needs at least one operand, since ParseCommandLine reads the first without a further
// test. A row with a new kind also needs a look at the places there and in UsageText that compare
// kinds.
const std::vector<CommandDefinition>& CommandDefinitions() {
  static const std::vector<CommandDefinition> definitions = {
      {"init", CommandKind::Init, {"PAGES_DIR"},
       "writes settings.ini and pages.txt beside PAGES_DIR to start a book",
       "settings.ini holds every section and key the reader reads, each with a\n"
       "comment and its default (the title taken from the home page's <title>);\n"
       "pages.txt lists the home page first, then every page by name. Existing\n"
       "files are never overwritten (the exit status is then 1). The build\n"
       "command to run next is printed.\n"
       "With --contents FILE (a help file's .hhc sitemap, an EPUB navigation\n"
       "document or NCX, or a page of nested lists of links), a contents page\n"
       "made from it is written into PAGES_DIR (contents.htm, or the next free\n"
       "name) and becomes the home page and the first line of pages.txt, the\n"
       "home page after it. FILE's links are read from where it lies in\n"
       "PAGES_DIR, or from the folder's top when it lies outside.\n",
       false},
      {"build", CommandKind::Build, {"SOURCE_DIR"},
       "makes BOOK from a folder of pages",
       "BOOK is the reader program followed by every regular file under\n"
       "SOURCE_DIR as a page entry named by its path (symbolic links and BOOK\n"
       "itself are left out), and the options as the reader's own entries.\n"
       "The book is then checked as check does, and what that finds is printed\n"
       "(the first twenty). On a terminal a progress line and a summary are\n"
       "shown; otherwise nothing else is.\n"
       "SOURCE_DIR may also be an EPUB or a compiled HTML help (CHM) file:\n"
       "its files become the entries, and its reading order, first page,\n"
       "title and author the page list and settings, unless --page-list or\n"
       "--settings give them. Pictures may be BMP, PNG, JPEG or GIF files;\n"
       "they are stored as Windows bitmaps.\n",
       true},
      {"list", CommandKind::List, {"BOOK"}, "the entry names, in archive order",
       "Control bytes in names are shown as \\xNN.\n", false},
      {"cat", CommandKind::Cat, {"BOOK", "NAME"}, "the content of one entry, to standard output",
       "An absent entry prints nothing and exits 0, as the reader reads it,\n"
       "with \"no such entry\" on standard error.\n",
       false},
      {"check", CommandKind::Check, {"BOOK"}, "reports what would go wrong when the book is read",
       "Entries the reader would read wrongly, page-list lines and a home entry\n"
       "naming no entry, links and pictures of pages and style sheets leading to\n"
       "no entry, names folder mode will not write, and settings that stop the\n"
       "reader or are not read as written. Exit status 0 when the book is sound,\n"
       "1 when it is not or is no book at all.\n",
       false},
  };
  return definitions;
}

// Null for an unknown name. "help" has no row, so it is unknown here and ParseCommandLine handles
// it itself.
const CommandDefinition* FindCommand(const std::string& name) {
  for (const CommandDefinition& definition : CommandDefinitions()) {
    if (name == definition.name) return &definition;
  }
  return nullptr;
}

const OptionDefinition* FindOption(const std::string& arg) {
  for (const OptionDefinition& definition : BuildOptionDefinitions()) {
    if (std::find(definition.spellings.begin(), definition.spellings.end(), arg) != definition.spellings.end()) return &definition;
  }
  return nullptr;
}

// For build this gives "quillbook-pack build SOURCE_DIR -o BOOK [OPTION]...". The --contents
// option of init is added by hand because it is not in the option table.
std::string Synopsis(const CommandDefinition& definition) {
  std::string line = std::string("quillbook-pack ") + definition.name;
  for (const char* operand : definition.operands) line.append(" ").append(operand);
  if (definition.takesBuildOptions) line += " -o BOOK [OPTION]...";
  if (definition.kind == CommandKind::Init) line += " [--contents FILE]";
  return line;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("no command given");
  const std::string& name = args.front();
  // Help is answered with a default-made Command; helpTopic is filled in only when a command was
  // named.
  if (IsHelpArgument(name)) return Command{};
  if (name == "help") {
    if (args.size() > 2) throw UsageError("help wants at most one command name");
    Command help;
    if (args.size() == 2) {
      if (!FindCommand(args[1])) throw UsageError("unknown command " + args[1]);
      help.helpTopic = args[1];
    }
    return help;
  }
  const CommandDefinition* definition = FindCommand(name);
  if (!definition) throw UsageError("unknown command " + name);
  // Looked for before anything else is checked, so "build --help" works without SOURCE_DIR or -o.
  // It sees every argument after the command, even one that stands where an option's value would.
  if (std::any_of(args.begin() + 1, args.end(), [](const std::string& a) { return IsHelpArgument(a); })) {
    Command help;
    help.helpTopic = name;
    return help;
  }

  Command command;
  command.kind = definition->kind;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as operands. Operands and options may be mixed in any
    // order.
    if (arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    // Handled apart from the table because its value goes into the Command itself, while the
    // table's functions can reach only BuildOptions.
    if (definition->kind == CommandKind::Init && arg == "--contents") {
      if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
      if (command.contents) throw UsageError("option " + arg + " given twice");
      command.contents = args[++i];
      continue;
    }
    const OptionDefinition* option = definition->takesBuildOptions ? FindOption(arg) : nullptr;
    if (!option) throw UsageError(name + ": unknown option " + arg);
    // Checked before args[++i] reads the value. The value is taken whatever it looks like, so one
    // that starts with "-" is not mistaken for an option, and the loop then goes on behind it.
    if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
    option->apply(command.build, arg, args[++i]);
  }
  // Must come before operands[0] is read below. Too few and too many are refused alike: "cat BOOK"
  // fails, and so does "list A B".
  if (operands.size() != definition->operands.size()) {
    if (definition->kind == CommandKind::Build) throw UsageError("build wants exactly one SOURCE_DIR");
    const std::size_t wanted = definition->operands.size();
    throw UsageError(name + " wants " + std::to_string(wanted) + (wanted == 1 ? " argument" : " arguments"));
  }
  if (definition->kind == CommandKind::Build) {
    // Tested only after all arguments are read, since -o may stand behind SOURCE_DIR.
    if (command.build.output.empty()) throw UsageError("build wants -o BOOK");
    command.build.sourceDir = operands[0];
  } else {
    command.operand = operands[0];
    // Only cat has a second operand, the entry's name.
    if (operands.size() > 1) command.entryName = operands[1];
  }
  return command;
}

std::string UsageText(const std::string& command) {
  // A name without a row, the empty one included, falls through to the list of all commands.
  if (const CommandDefinition* definition = FindCommand(command)) {
    std::string text = "Usage: " + Synopsis(*definition) + "\n  " + definition->summary + ".\n\n" + definition->details;
    if (definition->takesBuildOptions) {
      text += "\nOptions:\n";
      for (const OptionDefinition& option : BuildOptionDefinitions()) {
        std::string names;
        for (const std::string& spelling : option.spellings) names += (names.empty() ? "" : ", ") + spelling;
        names += std::string(" ") + option.value;
        // Pads the column to 24 characters but leaves at least two blanks after a longer name:
        // "-o, --output BOOK" has 17 and is filled to 24, while one of 30 would become 32 and push
        // its help text to the right.
        names.resize(std::max<std::size_t>(names.size() + 2, 24), ' ');
        text += "  " + names + option.help + "\n";
      }
      const std::string reader = ReaderProgramName();
      text += "\nThe reader defaults to '" + reader + "' beside this tool, or to\n../../app/" + reader +
              " from it inside a build tree.\n";
    }
    // Only build and check get this note, which depends on how the tool was built.
    if ((definition->kind == CommandKind::Build || definition->kind == CommandKind::Check) && !HtmlParserAvailable()) {
      text +=
          "\nThis build lacks the libraries that read HTML pages, EPUB and CHM files\n"
          "and pictures: it imports no EPUB or CHM file, takes Windows bitmaps\n"
          "only, and does not follow the links of HTML pages.\n";
    }
    return text + "\nExit status: 0 done, 1 failed, 2 usage error.\n";
  }
  std::string text = "Usage:\n";
  for (const CommandDefinition& definition : CommandDefinitions()) {
    text += "  " + Synopsis(definition) + "\n      " + definition.summary + "\n";
  }
  text +=
      "  quillbook-pack help [COMMAND], quillbook-pack COMMAND --help\n"
      "\nFrom a folder of pages to a book: init PAGES_DIR, edit settings.ini and\n"
      "pages.txt, build, check. Exit status: 0 done, 1 failed, 2 usage error.\n";
  return text;
}

}  // namespace pack
