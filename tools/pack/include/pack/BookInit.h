#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pack {

// What init found and wrote.
struct InitResult {
  std::string settingsPath;
  std::string pageListPath;
  std::string home;    // the home page chosen, empty when the folder has no page
  std::string title;   // the title written
  // The contents page written into the folder, when a contents file was given.
  std::string contentsPath;
  // Files that were there already and were left alone.
  std::vector<std::string> keptFiles;
  // The build command to run next.
  std::string buildCommand;
};

// Writes, beside the pages folder, a settings.ini with every section and
// key the reader reads, each with a one-line comment and its default (the
// title taken from the home page's <title>, or from the folder's name when
// the page has none or the build has no HTML parser, and a feature string, home entry
// and list mode that give a working book), and a pages.txt page list: the
// home page first (index, default or home, else the first page by name),
// then every other page by name. An existing file is never overwritten.
// Raises PackError when the folder cannot be read or a file not written.
// With contentsFile, a contents page made from it (ReadContentsFile) is
// written into the folder under a free name and becomes home and the first
// page-list line, the home page chosen after it; PackError when the file
// holds no contents.
InitResult InitBook(const std::string& pagesDir, const std::optional<std::string>& contentsFile = std::nullopt);

// The text of the settings file init writes.
std::string StarterSettings(const std::string& title, const std::string& home);

}  // namespace pack
