// The streaming archive writer as the builder drives it: the same bytes as
// the in-memory writer whatever the threads and the memory budget, entries
// read wrongly mended by cutting the book back, errors of one entry passed
// on, and progress reported entry by entry.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../archive/SliceReader.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"

namespace {

using archive::EntrySource;
using archive::WriteOptions;
using archivetest::SliceReader;

const std::string kProgram = std::string("program #1!#", 12) + std::string(1, '\0') + "rest";

std::string Noise(std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

struct Page {
  std::string name;
  std::string content;
};

// Pages of every kind the writer meets, among them ones whose plain
// compression the reader would read wrongly: the opening text in their own
// data, and a later entry's end marker in an earlier entry's data.
std::vector<Page> Pages() {
  std::vector<Page> pages;
  for (int i = 0; i < 40; ++i) {
    pages.push_back({std::string("P").append(std::to_string(i)).append(".HTM"), std::string(100 + i * 50, 'a' + i % 26)});
  }
  pages.push_back({"Q-OPENING.BIN", Noise(2000, 1) + "#1!#" + Noise(2000, 2)});
  pages.push_back({"R-CLOSING.BIN", Noise(2000, 3) + "!2!#S-LATER.BIN" + Noise(2000, 4)});
  pages.push_back({"S-LATER.BIN", Noise(300, 5)});
  pages.push_back({"T-BIG.BIN", Noise(300000, 6)});
  pages.push_back({"U-EMPTY.TXT", ""});
  return pages;
}

std::vector<EntrySource> Sources(const std::vector<Page>& pages) {
  std::vector<EntrySource> sources;
  for (const Page& page : pages) sources.push_back({page.name, page.content.size(), [&page] { return page.content; }});
  return sources;
}

std::string InMemory(const std::vector<Page>& pages) {
  archive::ArchiveWriter writer(kProgram);
  for (const Page& page : pages) writer.Add(page.name, page.content);
  return writer.Finish();
}

// Remembers every cut, to show that mending an earlier entry cuts back.
class RecordingSink : public archive::StringSink {
 public:
  void Truncate(std::uint64_t size) override {
    cuts.push_back(size);
    StringSink::Truncate(size);
  }
  std::vector<std::uint64_t> cuts;
};

TEST(BookStreamTest, SameBytesWhateverTheThreadsAndTheBudget) {
  const std::vector<Page> pages = Pages();
  const std::string expected = InMemory(pages);
  const struct {
    unsigned threads;
    std::uint64_t budget;
  } runs[] = {{1, 0}, {2, 1000}, {8, 0}, {8, 1 << 20}, {15, 96ull << 20}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string("threads ").append(std::to_string(run.threads)).append(", budget ").append(std::to_string(run.budget)));
    RecordingSink sink;
    WriteOptions options;
    options.threads = run.threads;
    options.memoryBudget = run.budget;
    archive::WriteBook(kProgram, Sources(pages), sink, options);
    EXPECT_FALSE(sink.cuts.empty());
    EXPECT_TRUE(sink.Take() == expected);
  }
}

// Large entries whose marker texts fall on the writer's slice edges: a
// compressible one, and one stored raw whose opening text makes the writer
// cut the book back after more than a slice of it was written.
std::vector<Page> PagesWithLargeEntries() {
  std::vector<Page> pages = Pages();
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::string text(2 * kMiB + 5, 'x');
  for (std::size_t at = 0; at < text.size(); at += 997) text[at] = static_cast<char>('a' + at % 23);
  for (const std::size_t at : {kMiB - 4, kMiB - 2, 2 * kMiB - 1}) text.replace(at, 4, "#1!#");
  pages.push_back({"V-TEXT.TXT", text});
  std::string noise = Noise(2 * kMiB + 3, 7);
  noise.replace(kMiB + 1000, 4, "#1!#");
  noise.replace(kMiB - 1, 4, "!2!#");
  pages.push_back({"W-NOISE.BIN", noise});
  return pages;
}

// Entries given as streams are compressed slice by slice into the book in
// their turn; the bytes are those of the whole-content writer however the
// content is sliced and whichever entries are streamed.
TEST(BookStreamTest, StreamedEntriesGiveTheSameBytes) {
  const std::vector<Page> pages = PagesWithLargeEntries();
  const std::string expected = InMemory(pages);
  const struct {
    std::uint64_t streamFrom;
    std::size_t slice;
    unsigned threads;
  } runs[] = {{0, 7, 1}, {1000, 1 << 20, 4}, {1 << 20, (1 << 20) + 3, 8}, {1 << 20, 65536, 2}};
  for (const auto& run : runs) {
    SCOPED_TRACE("from " + std::to_string(run.streamFrom) + ", slices of " + std::to_string(run.slice));
    std::vector<EntrySource> sources;
    std::atomic<int> reads{0};
    for (const Page& page : pages) {
      EntrySource source;
      source.name = page.name;
      source.sizeHint = page.content.size();
      source.open = [&page, &reads, slice = run.slice]() -> std::unique_ptr<archive::ContentReader> {
        ++reads;
        return std::make_unique<SliceReader>(page.content, slice);
      };
      sources.push_back(std::move(source));
    }
    RecordingSink sink;
    WriteOptions options;
    options.threads = run.threads;
    options.streamFrom = run.streamFrom;
    archive::WriteBook(kProgram, sources, sink, options);
    EXPECT_FALSE(sink.cuts.empty());
    EXPECT_GT(reads.load(), static_cast<int>(pages.size()));
    EXPECT_TRUE(sink.Take() == expected);
  }
}

TEST(BookStreamTest, ProgressAndInspectionSeeEveryEntryOnce) {
  const std::vector<Page> pages = Pages();
  std::vector<archive::WriteProgress> seen;
  std::mutex mutex;
  std::vector<int> inspected(pages.size(), 0);
  WriteOptions options;
  options.threads = 4;
  options.progress = [&](const archive::WriteProgress& progress) { seen.push_back(progress); };
  options.inspect = [&](std::size_t index, const std::string& content) {
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(content, pages[index].content);
    ++inspected[index];
  };
  archive::StringSink sink;
  archive::WriteBook(kProgram, Sources(pages), sink, options);

  EXPECT_EQ(inspected, std::vector<int>(pages.size(), 1));
  ASSERT_FALSE(seen.empty());
  std::uint64_t total = 0;
  for (const Page& page : pages) total += page.content.size();
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].entriesDone, seen[i - 1].entriesDone);
  EXPECT_EQ(seen.back().entriesDone, pages.size());
  EXPECT_EQ(seen.back().entriesTotal, pages.size());
  EXPECT_EQ(seen.back().contentDone, total);
  EXPECT_EQ(seen.back().contentTotal, total);
  EXPECT_EQ(seen.back().bookBytes, sink.Take().size());
}

// The error of the first entry that cannot be read reaches the caller, with
// its own type, however far ahead the other threads had gone.
TEST(BookStreamTest, AnEntryThatCannotBeReadStopsTheBook) {
  std::vector<Page> pages = Pages();
  std::vector<EntrySource> sources = Sources(pages);
  std::atomic<int> reads{0};
  for (std::size_t i = 10; i < sources.size(); ++i) {
    sources[i].read = [&reads, i]() -> std::string {
      ++reads;
      throw std::runtime_error(std::string("cannot read entry ").append(std::to_string(i)));
    };
  }
  WriteOptions options;
  options.threads = 8;
  archive::StringSink sink;
  try {
    archive::WriteBook(kProgram, sources, sink, options);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "cannot read entry 10");
  }
  EXPECT_GE(reads.load(), 1);
}

// Names and contents made of the marker texts' own bytes: every book the
// writer finishes must read back entry for entry under the reader's rules,
// whatever it had to mend on the way; the rest it refuses.
TEST(BookStreamTest, EveryFinishedBookReadsBackUnderTheReadersRules) {
  std::mt19937 random(4242);
  const std::string alphabet = "#1!2AB.";
  const auto word = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  int finished = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<Page> pages;
    std::vector<std::string> stored;
    const int count = 2 + static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
      std::string name = std::string("N").append(word(1 + random() % 4));
      if (std::find(stored.begin(), stored.end(), name) != stored.end()) continue;
      stored.push_back(name);
      pages.push_back({name, {}});
    }
    std::sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) { return a.name < b.name; });
    for (Page& page : pages) {
      // Stored blocks keep planted texts as they are; some pages compress.
      page.content = random() % 2 ? Noise(200 + random() % 800, random()) : word(50 + random() % 200);
      const std::string& other = pages[random() % pages.size()].name;
      const std::string planted[] = {"#1!#", std::string("!2!#").append(other),
                                     std::string("#1!#").append(other).append("\xB6"), word(6)};
      page.content.insert(random() % (page.content.size() + 1), planted[random() % 4]);
    }
    WriteOptions options;
    options.threads = 1 + random() % 6;
    archive::StringSink sink;
    try {
      archive::WriteBook(kProgram, Sources(pages), sink, options);
    } catch (const archive::EArchiveWriteError&) {
      continue;
    }
    ++finished;
    const std::string book = sink.Take();
    SCOPED_TRACE(round);
    EXPECT_TRUE(archive::CheckBook(book).empty());
    std::vector<std::string> scanned;
    SimExe::ScanEntryNamesIn(book, [&](const std::string& name) { scanned.push_back(name); });
    std::vector<std::string> names;
    for (const Page& page : pages) names.push_back(page.name);
    EXPECT_EQ(scanned, names);
    SimExe::SetSelfImage(book);
    for (const Page& page : pages) EXPECT_EQ(SimExe::GetEntry(page.name), page.content) << page.name;
    SimExe::ReleaseSelfImage();
  }
  // Most books can be mended; the test would prove nothing otherwise.
  EXPECT_GT(finished, 150);
}

TEST(BookStreamTest, NamesAreCheckedBeforeAnythingIsRead) {
  bool read = false;
  std::vector<EntrySource> sources = {{"A.HTM", 1, [&] { read = true; return std::string("a"); }},
                                      {"a.htm", 1, [&] { read = true; return std::string("a"); }}};
  archive::StringSink sink;
  EXPECT_THROW(archive::WriteBook(kProgram, sources, sink), archive::EArchiveWriteError);
  EXPECT_FALSE(read);
  EXPECT_EQ(sink.Take(), "");
}

}  // namespace
