#include "pack/ImportSettings.h"

namespace pack {

namespace {

// Buttons 1 (Back), 2 (Next), 4 (Home), 6 (Search) and 9 (Exit) shown,
// protocol mode, and position 20: Back, Next and Home follow the page list.
constexpr const char* kFeatures = "11010100100000000001";

// A value on one line: the settings text has no way to continue one.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line;
}

}  // namespace

std::string ImportedSettings(const ImportedBook& book, const std::string& fallbackTitle) {
  const std::string title = book.title.empty() ? fallbackTitle : book.title;
  const std::string home = book.pageList.empty() ? std::string() : book.pageList.front();
  std::string text;
  const auto line = [&text](const std::string& content) { text += content + "\r\n"; };
  line("; Made by quillbook-pack from the imported file; --settings FILE replaces all of it.");
  line("[cSettings]");
  line(std::string("DATA=") + kFeatures);
  line("home=" + OneLine(home));
  line("");
  line("[cEve]");
  line("width=1024");
  line("height=768");
  line("");
  line("[cInfo]");
  line("title=" + OneLine(title));
  line("author=" + OneLine(book.author));
  line("");
  line("[cTool]");
  line("BL1=Back");
  line("BL2=Next");
  line("BL4=Home");
  line("BL6=Search");
  line("BL9=Exit");
  return text;
}

std::string ImportedPageList(const ImportedBook& book) {
  std::string text;
  for (const std::string& name : book.pageList) text += OneLine(name) + "\r\n";
  return text;
}

}  // namespace pack
