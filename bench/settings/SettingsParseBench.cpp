/*
 * Times three steps of reading a settings text: the full parse into book settings, the split into
 * lines, and the building of an IniText from lines already split. The benchmarks work on the same
 * generated text, made before the timed loop, so its making is not counted. The rates are reported
 * per line, and for the full parse per byte too.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/BookSettings.h"
#include "settings/EntryToLines.h"
#include "settings/IniText.h"

namespace {

// A settings text of the given number of lines: every key the reader knows,
// then sections of other keys, comments and blank lines, as a large book's
// settings might carry them.
std::string MakeSettingsText(std::size_t lineCount) {
  std::string text =
      "[cSettings]\r\nDATA=111111111010000110000001\r\nhome=index.htm\r\n"
      "[cNav]\r\ninterval=5\r\n"
      "[cEve]\r\nstart=Welcome to the book\r\nclose=Goodbye\r\nmax=0\r\nwidth=$400\r\n"
      "height=768\r\nresize=1\r\nbookmark=1\r\n"
      "[cInfo]\r\ntitle=A Large Book\r\nenumber=LB-0001\r\nauthor=An Author\r\n"
      "email=author@example.org\r\nweb=http://example.org/\r\nabout=A book with many settings.\r\n"
      "[cTool]\r\nlogoURL=http://example.org/\r\nbgColor=clBtnFace\r\ntxColor=$000000\r\n"
      "BL1=Back\r\nBL2=Next\r\nBL3=Reload\r\nBL4=Home\r\nBL5=Stop\r\nBL6=Search\r\n"
      "BL7=Print\r\nBL8=About\r\nBL9=Exit\r\n"
      "[search]\r\n1=Search current page:\r\n2=Search this page\r\n3=Search all pages for:\r\n"
      "4=Search results:\r\n5=Close\r\n";
  // The fixed head counts towards lineCount: it has 39 lines, so 4000 asks for 3961 more. A
  // lineCount below 39 still returns the whole head.
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  for (std::size_t n = 0; lines < lineCount; ++n) {
    std::string line;
    // Each round of 20 lines is one section, one comment, one blank line and 17 keys. For n = 21
    // the line is "  key21 = value number 21 = with more": indented, and with a second equals sign
    // inside the value.
    switch (n % 20) {
      case 0: line = "[extra" + std::to_string(n / 20) + "]"; break;
      case 7: line = "; a comment about the next keys"; break;
      case 13: line = ""; break;
      default: line = "  key" + std::to_string(n) + " = value number " + std::to_string(n) + " = with more";
    }
    text += line;
    text += "\r\n";
    ++lines;
  }
  return text;
}

// Also the item count per iteration, which is exact only while it is at least the 39 lines of the
// fixed head.
constexpr std::size_t kLines = 4000;

void BM_ParseBookSettings(benchmark::State& state) {
  const std::string text = MakeSettingsText(kLines);
  for (auto _ : state) {
    auto settings = settings::ParseBookSettings(text);
    benchmark::DoNotOptimize(settings);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ParseBookSettings);

void BM_EntryToLines(benchmark::State& state) {
  const std::string text = MakeSettingsText(kLines);
  for (auto _ : state) {
    auto lines = settings::EntryToLines(text);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_EntryToLines);

void BM_IniTextFromLines(benchmark::State& state) {
  // Split outside the loop, so that only the IniText work is timed.
  const auto lines = settings::EntryToLines(MakeSettingsText(kLines));
  for (auto _ : state) {
    settings::IniText ini(lines);
    benchmark::DoNotOptimize(ini);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_IniTextFromLines);

}  // namespace

BENCHMARK_MAIN();
