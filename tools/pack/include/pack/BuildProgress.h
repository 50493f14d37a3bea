#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "archive/ArchiveWriter.h"

namespace pack {

// The progress line of a build on a terminal: entries done of the total,
// megabytes of content done, and the time left, rewritten in place a few
// times a second; and the one-line summary at the end. When the output is
// not a terminal nothing is shown.
class BuildProgress {
 public:
  BuildProgress(std::ostream& out, bool terminal);

  void Update(const archive::WriteProgress& progress);
  // Wipes the progress line, so that warnings and the summary start clean.
  void Clear();
  // "wrote BOOK: N entries, S MB in T s", and the check's own summary
  // after it when it found anything.
  void Summary(const std::string& book, std::size_t entries, std::uint64_t bytes, const std::string& checked);

  bool Shown() const { return m_terminal; }

  // The progress line's text (without the carriage return); the time left
  // is left out until something is done.
  static std::string Line(const archive::WriteProgress& progress, double elapsedSeconds);
  static std::string SummaryLine(const std::string& book, std::size_t entries, std::uint64_t bytes,
                                 double elapsedSeconds);

 private:
  double Elapsed() const;

  std::ostream& m_out;
  bool m_terminal;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastShown;
  std::size_t m_lineLength = 0;
};

}  // namespace pack
