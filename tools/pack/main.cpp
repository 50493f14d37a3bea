// quillbook-pack: makes books from a folder of pages and looks inside them.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "pack/BookBuilder.h"
#include "pack/BookInit.h"
#include "pack/BookReading.h"
#include "pack/BuildProgress.h"
#include "pack/CommandLine.h"
#include "pack/PackError.h"
#include "pack/PageReferences.h"
#include "platform/system/CommandLine.h"
#include "platform/system/FreeMemory.h"
#include "platform/system/ProgramFile.h"
#include "toolcommon/PrintableText.h"
#include "toolcommon/ProcessSetup.h"

namespace {

using toolcommon::kExitDone;
using toolcommon::kExitFailed;
using toolcommon::kExitUsage;

constexpr const char* kToolName = "quillbook-pack";
// Build prints this many findings at most: with 25 of them, the first 20 are printed and a note
// says "5 more".
constexpr std::size_t kFindingsShown = 20;

// Written to standard error, so that notes do not mix with the entry lists, entry bytes and
// findings that list, cat and check write to standard output.
void Note(const std::string& text) { std::cerr << kToolName << ": " << toolcommon::Printable(text) << '\n'; }

// A check that could not look at every page says so, so that "sound" is
// not read as more than was checked.
void NoteUncheckedPages(const std::string& book, std::size_t pages) {
  if (pages == 0) return;
  Note(book + ": the links of " + std::to_string(pages) + (pages == 1 ? " HTML page were" : " HTML pages were") +
       " not checked: reading HTML pages is not available in this build");
}

// Answers kExitDone even when the finished book has faults, which only show in the findings and
// the summary; a build that cannot be carried out leaves through an exception that main turns into
// kExitFailed.
int Build(const pack::BuildOptions& options) {
  pack::BuildProgress progress(std::cerr, toolcommon::StandardErrorIsTerminal());
  const pack::BuildReport report = pack::BuildBook(
      options, platform::system::ProgramFilePath(),
      [&](const std::string& note) {
        // Progress and notes share standard error, so the progress display is cleared before a
        // note is written.
        progress.Clear();
        Note(note);
      },
      [&](const archive::WriteProgress& done) { progress.Update(done); });
  progress.Clear();
  // A book with thousands of faults should not bury the terminal: the first
  // ones show what is wrong, check lists them all.
  std::vector<pack::Finding> shown(report.findings.begin(),
                                   report.findings.begin() + std::min(report.findings.size(), kFindingsShown));
  pack::PrintFindings(options.output, shown, std::cerr);
  if (report.findings.size() > shown.size()) {
    Note(options.output + ": " + std::to_string(report.findings.size() - shown.size()) +
         " more; quillbook-pack check lists them all");
  }
  NoteUncheckedPages(options.output, report.uncheckedPages);
  std::size_t faults = 0;
  for (const pack::Finding& finding : report.findings) faults += finding.fault ? 1 : 0;
  // Cannot go below zero, since the faults are counted from the same findings.
  const std::size_t warnings = report.findings.size() - faults;
  std::string found;
  if (faults) found = std::to_string(faults) + (faults == 1 ? " fault" : " faults");
  // Two faults and one warning read "2 faults, 1 warning"; without findings the text stays empty.
  if (warnings) found += (found.empty() ? "" : ", ") + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  progress.Summary(options.output, report.entries, report.bytes, found);
  return kExitDone;
}

// Existing settings and page-list files are kept and make the exit status kExitFailed, so a script
// can tell that not everything was written, although the remaining files and the closing advice
// are still given.
int Init(const std::string& pagesDir, const std::optional<std::string>& contents) {
  const pack::InitResult result = pack::InitBook(pagesDir, contents);
  if (!result.contentsPath.empty()) std::cout << "wrote " << result.contentsPath << '\n';
  for (const std::string& path : {result.settingsPath, result.pageListPath}) {
    const bool kept = std::find(result.keptFiles.begin(), result.keptFiles.end(), path) != result.keptFiles.end();
    if (kept) {
      Note(path + ": already exists; left as it is");
    } else {
      std::cout << "wrote " << path << '\n';
    }
  }
  if (result.home.empty()) Note(pagesDir + ": no page found; set home in " + result.settingsPath);
  // Only said when there is a home page, since without one there is no <title> to miss.
  if (!result.home.empty() && !pack::HtmlParserAvailable()) {
    Note(result.settingsPath + ": the title is the folder's name: reading the home page's <title> is not "
         "available in this build");
  }
  std::cout << "next, edit them and run:\n  " << result.buildCommand << '\n';
  return result.keptFiles.empty() ? kExitDone : kExitFailed;
}

// Carries out one parsed command and gives the exit status; errors pass through to main as
// exceptions.
int Run(const pack::Command& command) {
  switch (command.kind) {
    case pack::CommandKind::Help:
      std::cout << pack::UsageText(command.helpTopic);
      return kExitDone;
    case pack::CommandKind::Build:
      return Build(command.build);
    case pack::CommandKind::Init:
      return Init(command.operand, command.contents);
    case pack::CommandKind::List:
      pack::ListEntries(command.operand, std::cout);
      return kExitDone;
    case pack::CommandKind::Cat:
      // An absent entry reads as empty, as the reader reads it; only the
      // note on standard error tells it from an empty one.
      if (!pack::CatEntry(command.operand, command.entryName, std::cout)) {
        Note(command.operand + ": " + command.entryName + ": no such entry");
      }
      return kExitDone;
    case pack::CommandKind::Check: {
      const pack::CheckSummary summary = pack::CheckBookFile(command.operand, std::cout);
      NoteUncheckedPages(command.operand, summary.uncheckedPages);
      // Warnings and unchecked pages alone leave the status at kExitDone.
      return summary.faults == 0 ? kExitDone : kExitFailed;
    }
  }
  // Every case above returns, so this is reached only by a kind that is none of the named values.
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the first input or output on the standard streams to have a defined effect.
  std::ios::sync_with_stdio(false);
  toolcommon::UseBinaryStandardStreams();
  // Pictures of several megabytes pass through every worker thread: the
  // memory held follows the entries in flight.
  platform::system::ReturnLargeBlocksWhenFreed();
  try {
    const std::vector<std::string> args = platform::system::ProgramArguments(argc, argv);
    const int status = Run(pack::ParseCommandLine(args));
    // Buffered output may fail only when it is flushed, for example on a full disk, so the stream
    // is tested after this and before the status is given.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << kToolName << ": cannot write to standard output\n";
      return kExitFailed;
    }
    return status;
  } catch (const pack::UsageError& error) {
    // UsageError derives from std::exception through PackError, so its handler has to stand first;
    // otherwise bad arguments would end with kExitFailed and no usage text.
    std::cerr << kToolName << ": " << error.what() << "\n\n" << pack::UsageText();
    return kExitUsage;
  } catch (const std::exception& error) {
    Note(error.what());
    return kExitFailed;
  }
}
