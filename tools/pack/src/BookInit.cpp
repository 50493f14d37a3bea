#include "pack/BookInit.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "pack/ContentsPage.h"
#include "pack/FileIo.h"
#include "pack/PackError.h"
#include "pack/PageReferences.h"
#include "pack/SettingsKeys.h"
#include "pack/SourceTree.h"
#include "platform/system/Text.h"
#include "settings/BookSettings.h"
#include "platform/system/Paths.h"

namespace pack {

namespace {

namespace fs = std::filesystem;
using platform::system::UpperCaseAscii;
using platform::system::PathFromUtf8;
using platform::system::Utf8FromPath;

// Back, Next, Home, Search, About and Exit shown, protocol mode, list mode.
constexpr const char* kStarterFeatures = "11010101100000000001";
// Pages that authors name as the first one, in the order they are looked for.
constexpr const char* kHomeNames[] = {"index.htm", "index.html", "default.htm", "default.html", "home.htm", "home.html"};

// Letter case does not matter, and something must stand before the ending: a name that is just
// ".txt" is no page.
bool IsPageName(const std::string& name) {
  if (IsHtmlName(name)) return true;
  const std::string upper = UpperCaseAscii(name);
  return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".TXT") == 0;
}

// Blanks and line ends inside a title become one space: a settings value
// is one line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would
    // count as blanks. A blank is added only after other text, so "  My\r\n Book " becomes "My
    // Book".
    if (static_cast<unsigned char>(c) <= 32) {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Symbolic links are skipped silently here, as the callback for them does nothing; a build warns
// of them.
std::vector<std::string> PagesByName(const std::string& pagesDir) {
  std::vector<std::string> pages;
  for (const SourceFile& file : CollectSourceFiles(pagesDir, [](const std::string&) {})) {
    if (IsPageName(file.name)) pages.push_back(file.name);
  }
  // The order the book stores its entries in.
  std::sort(pages.begin(), pages.end(),
            [](const std::string& a, const std::string& b) { return UpperCaseAscii(a) < UpperCaseAscii(b); });
  return pages;
}

// The wanted names form the outer loop, so their order decides and not that of the pages: with
// "default.htm" and "index.html" present, "index.html" wins. Whole names are compared, so an index
// page in a subfolder does not match. Failing that, the first HTML page is taken, then the first
// page of any kind, and an empty name if there are no pages.
std::string ChooseHome(const std::vector<std::string>& pages) {
  for (const char* wanted : kHomeNames) {
    for (const std::string& page : pages) {
      if (UpperCaseAscii(page) == UpperCaseAscii(wanted)) return page;
    }
  }
  for (const std::string& page : pages) {
    if (IsHtmlName(page)) return page;
  }
  return pages.empty() ? std::string() : pages.front();
}

// Where "\\" separates a path's levels (Windows), the shells quote with
// double quotes, which no file name holds; elsewhere with single quotes.
constexpr bool kBackslashPaths = fs::path::preferred_separator == '\\';

// A path as a word of the system's shells.
std::string ShellWord(const std::string& text) {
  const std::string_view plainPunctuation = kBackslashPaths ? "/._-+=:,\\" : "/._-+=:,";
  // An empty text is not plain: unquoted, it would vanish from the command instead of being an
  // empty word.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || plainPunctuation.find(c) != std::string_view::npos;
  });
  if (plain) return text;
  if (kBackslashPaths) return "\"" + text + "\"";
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string DefaultText(const std::string& value) { return value.empty() ? "empty" : value; }

}  // namespace

std::string StarterSettings(const std::string& title, const std::string& home) {
  const settings::TBookSettings defaults;
  settings::TBookSettings starter;
  starter.title = title;
  starter.home = home;
  starter.DATA = kStarterFeatures;
  // BL6 captions the search panel's all-pages button as well, which has
  // no picture: empty, it would be a blank button.
  starter.BL[5] = "Search";

  std::string text =
      "; Book settings, read by the reader at start. Every key the reader reads is\n"
      "; here with its default, except where a starting value is given (the\n"
      "; default is then named). Colours: a cl... name or $00BBGGRR.\n";
  std::string section;
  for (const SettingsKey& key : ReaderSettingsKeys()) {
    if (key.section != section) {
      section = key.section;
      text += "\n[" + section + "]\n";
    }
    const std::string value = key.value(starter);
    const std::string fallback = key.value(defaults);
    text += "; " + key.comment;
    text += value == fallback ? "\n" : " (default: " + DefaultText(fallback) + ")\n";
    text += key.key + "=" + value + "\n";
  }
  return text;
}

// The contents file's entry name: where it lies in the folder, or as if at
// the folder's top when it lies outside.
std::string ContentsFileName(const fs::path& folder, const std::string& file) {
  std::error_code error;
  const fs::path absoluteFolder = fs::absolute(folder, error);
  const fs::path absoluteFile = fs::absolute(PathFromUtf8(file), error).lexically_normal();
  const fs::path relative = absoluteFile.lexically_relative(absoluteFolder.lexically_normal());
  const std::string name = platform::system::WithForwardSlashes(Utf8FromPath(relative));
  if (relative.empty() || name.rfind("..", 0) == 0) return Utf8FromPath(absoluteFile.filename());
  return name;
}

// Writes the contents page into the folder; its entry name.
std::string WriteContentsPage(const fs::path& folder, const std::string& contentsFile, const std::string& title,
                              const std::string& home) {
  std::vector<ContentsLine> contents;
  try {
    contents = ReadContentsFile(ContentsFileName(folder, contentsFile), ReadFileBytes(contentsFile));
  } catch (const PackError& error) {
    throw PackError(contentsFile + ": " + error.what());
  }
  if (contents.empty()) {
    throw PackError(contentsFile + ": holds no contents: no navigation list, NCX or sitemap of links");
  }
  std::vector<std::string> names;
  for (const SourceFile& file : CollectSourceFiles(Utf8FromPath(folder), [](const std::string&) {}))
    names.push_back(file.name);
  const std::string name = FreeContentsPageName(names);
  std::vector<std::string> sheets;
  if (!home.empty() && IsHtmlName(home))
    sheets = LinkedStyleSheets(home, ReadFileBytes(Utf8FromPath(folder / PathFromUtf8(home))));
  CreateNewFile(Utf8FromPath(folder / PathFromUtf8(name)), ContentsPageHtml(name, title, contents, sheets));
  return name;
}

InitResult InitBook(const std::string& pagesDir, const std::optional<std::string>& contentsFile) {
  const std::vector<std::string> pages = PagesByName(pagesDir);
  fs::path folder = PathFromUtf8(pagesDir).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  // Paths beside a folder given without one stay relative: "settings.ini".
  const fs::path beside = folder.parent_path();

  InitResult result;
  result.settingsPath = Utf8FromPath(beside / "settings.ini");
  result.pageListPath = Utf8FromPath(beside / "pages.txt");
  result.home = ChooseHome(pages);
  PrepareHtmlParser();
  if (!result.home.empty() && HtmlParserAvailable()) {
    result.title = OneLine(HtmlTitle(ReadFileBytes(Utf8FromPath(folder / PathFromUtf8(result.home)))));
  }
  if (result.title.empty()) result.title = Utf8FromPath(folder.filename());

  std::string pageList;
  std::string firstPage = result.home;
  if (contentsFile) {
    firstPage = WriteContentsPage(folder, *contentsFile, result.title, result.home);
    result.contentsPath = Utf8FromPath(folder / PathFromUtf8(firstPage));
    pageList += firstPage + "\n";
  }
  if (!result.home.empty()) pageList += result.home + "\n";
  for (const std::string& page : pages) {
    if (page != result.home) pageList += page + "\n";
  }

  const auto write = [&](const std::string& path, const std::string& text) {
    if (fs::exists(fs::symlink_status(PathFromUtf8(path)))) {
      result.keptFiles.push_back(path);
      return;
    }
    CreateNewFile(path, text);
  };
  write(result.settingsPath, StarterSettings(result.title, firstPage));
  write(result.pageListPath, pageList);

  const std::string book = Utf8FromPath(beside / PathFromUtf8(Utf8FromPath(folder.filename()) + "-book"));
  result.buildCommand = "quillbook-pack build " + ShellWord(Utf8FromPath(folder)) + " -o " + ShellWord(book) +
                        " --settings " + ShellWord(result.settingsPath) + " --page-list " +
                        ShellWord(result.pageListPath);
  return result;
}

}  // namespace pack
