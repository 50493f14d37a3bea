#include "settings/EntryToLines.h"

#include "settings/Trim.h"

namespace settings {

std::vector<platform::system::AnsiString> EntryToLines(std::string_view text) {
  // Trimming comes first, so a zero byte at either end is trimmed away
  // rather than cutting the text.
  text = Trim(text);
  if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
    text = text.substr(0, zero);
  }

  std::vector<platform::system::AnsiString> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    lines.emplace_back(line.substr(0, kMaxLineLength));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return lines;
}

}  // namespace settings
