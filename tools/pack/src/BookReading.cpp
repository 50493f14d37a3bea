/*
 * Reads a finished book back to list its entries, print one of them or check the whole. Each of
 * the three public operations that take a book file first calls LoadBook, which puts the image
 * into SimExe; the later scans and reads name no path and work on that shared image, so nothing
 * may load another book in between. The check gathers findings from the archive, the references,
 * the settings and the pictures into one list, then prints, counts and sums them up.
 */
#include "pack/BookReading.h"

#include <exception>
#include <optional>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "archive/EntryNames.h"
#include "archive/SimExe.h"
#include "pack/PackError.h"
#include "pack/PageReferences.h"
#include "platform/system/Text.h"
#include "platform/ui/Bitmap.h"
#include "toolcommon/PrintableText.h"

namespace pack {

namespace {

using toolcommon::Printable;

// Whatever standard exception the load raises leaves here as a PackError with its text unchanged.
void LoadBook(const std::string& bookPath) {
  try {
    SimExe::LoadSelfImageFrom(bookPath);
  } catch (const std::exception& error) {
    throw PackError(error.what());
  }
}

std::vector<std::string> EntryNames() {
  std::vector<std::string> names;
  SimExe::ScanEntryNames([&](const std::string& name) { names.push_back(name); });
  return names;
}

// An entry's content, or nothing when it is absent or does not inflate
// (the archive check reports that).
std::optional<std::string> ReadableEntry(const std::string& name) {
  try {
    return SimExe::GetEntry(name);
  } catch (const SimExe::EZDecompressionError&) {
    return std::nullopt;
  }
}

// The scanned names are consulted first because GetEntry returns empty content for an absent entry
// as well. So an empty string here means the entry exists and holds nothing, while nullopt means
// it is absent or does not inflate.
std::optional<std::string> InternalEntry(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& present : names) {
    if (present == name) return ReadableEntry(name);
  }
  return std::nullopt;
}

// The splash, the logo and the toolbar glyphs.
bool IsPictureEntry(const std::string& name) {
  if (name == SimExe::kSplashPictureEntry || name == SimExe::kLogoEntry) return true;
  for (int button = 1; button <= 9; ++button)
    if (name == SimExe::GlyphEntry(button)) return true;
  return false;
}

// Each picture loaded as the reader loads it, with the reader's own limits
// and message.
void CheckPictures(const std::vector<std::string>& names, std::vector<Finding>& findings) {
  for (const std::string& name : names) {
    if (!IsPictureEntry(name)) continue;
    const std::optional<std::string> content = ReadableEntry(name);
    if (!content) continue;
    try {
      // The bitmap is a temporary: only whether loading throws matters.
      platform::ui::TBitmap().LoadFromBytes(*content);
    } catch (const std::exception& error) {
      findings.push_back({name, std::string("the reader refuses this picture with \"") + error.what() + ".\""});
    }
  }
}

}  // namespace

void ListEntries(const std::string& bookPath, std::ostream& out) {
  LoadBook(bookPath);
  SimExe::ScanEntryNames([&](const std::string& name) { out << Printable(name) << '\n'; });
}

// False means that no such entry exists; an entry that exists but does not inflate throws instead.
// The content is written byte for byte, without the Printable step that names and messages get.
bool CatEntry(const std::string& bookPath, const std::string& name, std::ostream& out) {
  LoadBook(bookPath);
  std::string content;
  try {
    content = SimExe::GetEntry(name);
  } catch (const SimExe::EZDecompressionError& error) {
    throw PackError(bookPath + ": entry " + Printable(name) + " cannot be read: " + error.what());
  }
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!content.empty()) return true;
  // An empty entry reads like an absent one; the scan tells them apart.
  const std::string stored = platform::system::UpperCaseAscii(name);
  // The comparison is exact, so the upper-cased name is used: "index.htm" finds an empty entry
  // listed as "INDEX.HTM".
  for (const std::string& present : EntryNames()) {
    if (present == stored) return true;
  }
  return false;
}

void PrintFindings(const std::string& bookPath, const std::vector<Finding>& findings, std::ostream& out) {
  for (const Finding& finding : findings) {
    std::string line = bookPath + ": ";
    // Findings about the book as a whole carry an empty entry name.
    if (!finding.entry.empty()) line += finding.entry + ": ";
    if (!finding.fault) line += "warning: ";
    out << Printable(line + finding.message) << '\n';
  }
}

// Warnings do not stop a book from being "sound": one entry, no faults and two warnings give "1
// entry, sound, 2 warnings" after the path. Unchecked pages are not mentioned, so a caller has to
// take them from the summary.
std::string CheckSummaryLine(const std::string& bookPath, const CheckSummary& summary) {
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string line = bookPath + ": " + count(summary.entries, "entry", "entries") + ", ";
  line += summary.faults == 0 ? "sound" : count(summary.faults, "fault", "faults");
  if (summary.warnings) line += ", " + count(summary.warnings, "warning", "warnings");
  return line;
}

CheckSummary CheckBookFile(const std::string& bookPath, std::ostream& out) {
  LoadBook(bookPath);
  const std::vector<std::string> names = EntryNames();
  if (names.empty()) throw PackError(bookPath + ": not a book: it holds no book archive");

  std::vector<Finding> findings;
  for (const std::string& problem : archive::CheckBook(SimExe::SelfImage())) findings.push_back({"", problem});

  BookFacts facts;
  facts.names = names;
  facts.settings = InternalEntry(names, SimExe::kSettingsEntry);
  facts.pageList = InternalEntry(names, SimExe::kPageListEntry);
  facts.splashSeconds = InternalEntry(names, SimExe::kSplashSecondsEntry);
  CheckSummary summary;
  PrepareHtmlParser();
  const ReachableEntries reachable(names);
  for (const std::string& name : names) {
    if (!IsHtmlName(name) && !IsStyleSheetName(name)) continue;
    // Without the parser pages are only counted, while style sheets are still checked.
    if (IsHtmlName(name) && !HtmlParserAvailable()) {
      ++summary.uncheckedPages;
      continue;
    }
    const auto content = ReadableEntry(name);
    if (!content) continue;
    // References go into facts, not straight into findings, so this loop has to finish before
    // CheckForAuthors runs.
    for (Finding& finding : CheckReferences(reachable, name, EntryReferences(name, *content))) {
      facts.references.push_back(std::move(finding));
    }
  }
  for (Finding& finding : CheckForAuthors(facts)) findings.push_back(std::move(finding));
  CheckPictures(names, findings);

  summary.entries = names.size();
  // The conditional yields the counter itself, so each finding raises exactly one of the two.
  for (const Finding& finding : findings) ++(finding.fault ? summary.faults : summary.warnings);
  PrintFindings(bookPath, findings, out);
  out << Printable(CheckSummaryLine(bookPath, summary)) << '\n';
  return summary;
}

}  // namespace pack
