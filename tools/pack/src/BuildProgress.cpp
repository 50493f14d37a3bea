/*
 * Shows the progress of a running build as one line on a stream, and a summary when it is over.
 * Update redraws the line in place, Clear blanks it, and Summary clears it before printing its own
 * text; off a terminal these three print nothing. They share m_lineLength, the length of the line
 * now on screen, where 0 means there is none.
 */
#include "pack/BuildProgress.h"

#include <cstdio>

namespace pack {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string Duration(double seconds) {
  char text[32];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else {
    // Rounds to whole seconds before splitting, so that minutes and seconds agree: 125.6 becomes
    // 126 and prints as "2:06".
    const long whole = static_cast<long>(seconds + 0.5);
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

BuildProgress::BuildProgress(std::ostream& out, bool terminal)
    : m_out(out), m_terminal(terminal), m_start(std::chrono::steady_clock::now()), m_lastShown(m_start) {}

double BuildProgress::Elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

std::string BuildProgress::Line(const archive::WriteProgress& progress, double elapsedSeconds) {
  std::string line = std::to_string(progress.entriesDone) + "/" + std::to_string(progress.entriesTotal) +
                     " entries, " + Megabytes(progress.contentDone) + "/" + Megabytes(progress.contentTotal) +
                     " MB";
  // Assumes the rest goes at the average speed so far: 25 of 100 MB after 30 s gives 30 * 75 / 25
  // = 90, shown as "1:30 left". The test keeps out a division by zero and an unsigned difference
  // that would wrap around.
  if (progress.contentDone > 0 && progress.contentTotal >= progress.contentDone) {
    const double left = elapsedSeconds * static_cast<double>(progress.contentTotal - progress.contentDone) /
                        static_cast<double>(progress.contentDone);
    line += ", " + Duration(left) + " left";
  }
  return line;
}

std::string BuildProgress::SummaryLine(const std::string& book, std::size_t entries, std::uint64_t bytes,
                                       double elapsedSeconds) {
  return "wrote " + book + ": " + std::to_string(entries) + (entries == 1 ? " entry, " : " entries, ") +
         Megabytes(bytes) + " MB in " + Duration(elapsedSeconds);
}

void BuildProgress::Update(const archive::WriteProgress& progress) {
  if (!m_terminal) return;
  const auto now = std::chrono::steady_clock::now();
  // An update that reports all entries done is drawn even within 100 ms of the one before, so that
  // the line ends on the full count.
  if (now - m_lastShown < kRedrawEvery && progress.entriesDone != progress.entriesTotal) return;
  m_lastShown = now;
  const std::string line = Line(progress, Elapsed());
  // Blanks over what a longer earlier line left.
  std::string shown = "\r" + line;
  if (line.size() < m_lineLength) shown.append(m_lineLength - line.size(), ' ');
  // The blanks are not counted: they leave nothing to wipe next time.
  m_lineLength = line.size();
  m_out << shown << std::flush;
}

void BuildProgress::Clear() {
  if (!m_terminal || m_lineLength == 0) return;
  m_out << '\r' << std::string(m_lineLength, ' ') << '\r' << std::flush;
  m_lineLength = 0;
}

void BuildProgress::Summary(const std::string& book, std::size_t entries, std::uint64_t bytes,
                            const std::string& checked) {
  if (!m_terminal) return;
  Clear();
  m_out << SummaryLine(book, entries, bytes, Elapsed());
  if (!checked.empty()) m_out << "; " << checked;
  m_out << '\n' << std::flush;
}

}  // namespace pack
