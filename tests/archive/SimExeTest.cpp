#include "archive/EntryIndex.h"
#include "archive/SimExe.h"

#include <gtest/gtest.h>
#include <zlib.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "ReferenceSearch.h"
#include "platform/system/ProgramFile.h"
#include "testsupport/TempDir.h"

namespace {

using archive::Compress;
using archive::RawEntry;

// The program part of an image: holds its own copy of the opening text,
// followed by a zero byte, as the reader's file does.
const std::string kProgram = std::string("\x7f" "ELF....#1!#", 12) + std::string(1, '\0') + "program bytes";

class SimExeTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion as well, so the next test does not inherit this one's image.
  void TearDown() override { SimExe::ReleaseSelfImage(); }
};

// Turns the outcome of a lookup into text that a table row can compare. A lookup that returns
// normally gives "no error", which matches no expected error text; an exception of another type is
// not caught here and fails the test.
std::string DecodeError(const std::string& name) {
  try {
    SimExe::GetEntry(name);
  } catch (const SimExe::EZDecompressionError& error) {
    return error.what();
  }
  return "no error";
}

// One image, one query and what must come of it; the flag decides whether the expected text is
// compared with the result or with the error message.
struct LookupCase {
  const char* label;
  std::string image;
  std::string query;
  std::string expected;  // the content, or the error text when failing
  bool fails;
};

// Builds a zlib stream whose header announces a preset dictionary. Inflating it stops with a
// request for that dictionary, which gives the table a stream that is well formed yet cannot be
// decoded without further input.
std::string ZlibWithDictionary(const std::string& content) {
  z_stream stream{};
  deflateInit(&stream, 6);
  // Must come between deflateInit and the first deflate call, because the header written by that
  // call carries the dictionary's checksum.
  deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>("dict"), 4);
  // The bound plus some spare room lets the single Z_FINISH call below complete the stream without
  // a loop.
  std::string out(deflateBound(&stream, content.size()) + 16, '\0');
  // The cast only satisfies zlib's non-const input pointer; deflate reads the input and does not
  // change it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST_F(SimExeTest, GetEntryFollowsTheFirstOccurrenceRules) {
  const std::string page = "<html>page</html>";
  const std::string other = "<html>other</html>";
  std::string wrongCheck = Compress(page);
  // The last byte belongs to the checksum at the end of the zlib stream. Flipping one bit there
  // leaves the compressed data intact, so only the final comparison can fail.
  wrongCheck.back() = static_cast<char>(wrongCheck.back() ^ 1);
  // Eight bytes cover the two-byte zlib header and the start of the compressed data, so the input
  // runs out before the stream ends.
  const std::string truncated = Compress(page).substr(0, 8);
  // The rows pin down three rules. The query is matched in capitals while stored names are taken
  // as they are. The first match wins even if it is only the beginning of a longer name: with
  // INDEX.HTML stored first, a query for INDEX.HTM fails there and does not go on to the exact
  // entry. An empty result stands both for an absent entry and for a stored stream of nothing, so
  // a caller cannot tell them apart.
  const std::vector<LookupCase> cases = {
      {"lower-case query finds the stored capitals", kProgram + RawEntry("COLORS.HTM", Compress(page)), "colors.htm",
       page, false},
      {"lower-case stored name is never found", kProgram + RawEntry("colors.htm", Compress(page)), "colors.htm", "",
       false},
      {"duplicates give the first", kProgram + RawEntry("A.HTM", Compress(page)) + RawEntry("A.HTM", Compress(other)),
       "A.HTM", page, false},
      {"longer name first breaks the shorter one",
       kProgram + RawEntry("INDEX.HTML", Compress(other)) + RawEntry("INDEX.HTM", Compress(page)), "INDEX.HTM",
       "buffer error", true},
      {"longer name first still reads the longer one",
       kProgram + RawEntry("INDEX.HTML", Compress(other)) + RawEntry("INDEX.HTM", Compress(page)), "INDEX.HTML", other,
       false},
      {"shorter name first reads both",
       kProgram + RawEntry("INDEX.HTM", Compress(page)) + RawEntry("INDEX.HTML", Compress(other)), "INDEX.HTM", page,
       false},
      {"absent entry", kProgram + RawEntry("A.HTM", Compress(page)), "B.HTM", "", false},
      {"end marker missing", kProgram + "#1!#A.HTM\xB6" + Compress(page), "A.HTM", "buffer error", true},
      {"no data between the markers", kProgram + RawEntry("A.HTM", ""), "A.HTM", "buffer error", true},
      {"truncated stream", kProgram + RawEntry("A.HTM", truncated), "A.HTM", "buffer error", true},
      {"wrong check value", kProgram + RawEntry("A.HTM", wrongCheck), "A.HTM", "data error", true},
      {"preset dictionary", kProgram + RawEntry("A.HTM", ZlibWithDictionary(page)), "A.HTM", "stream error", true},
      {"not a zlib stream", kProgram + RawEntry("A.HTM", "plain text"), "A.HTM", "data error", true},
      {"bytes after the stream are ignored", kProgram + RawEntry("A.HTM", Compress(page) + "trailing"), "A.HTM", page,
       false},
      {"stream of nothing", kProgram + RawEntry("EMPTY.TXT", Compress("")), "EMPTY.TXT", "", false},
      {"leading blank stored: the trimmed name finds nothing", kProgram + RawEntry(" A.HTM", Compress(page)), "A.HTM",
       "", false},
      {"the program's own opening text is never an entry", kProgram, "", "", false},
  };
  for (const LookupCase& c : cases) {
    SimExe::SetSelfImage(c.image);
    if (c.fails) {
      EXPECT_EQ(DecodeError(c.query), c.expected) << c.label;
    } else {
      // An exception thrown here is not caught, so a row that should succeed but fails to decode
      // also fails the test.
      EXPECT_EQ(SimExe::GetEntry(c.query), c.expected) << c.label;
    }
  }
}

TEST_F(SimExeTest, GetEntryInflatesLargeHighlyCompressedEntries) {
  std::string content;
  // Each line is 14 bytes, so the content is 2,800,000 bytes of near repetition. The output is
  // many times larger than the stored stream, which catches an inflate loop that stops after its
  // first buffer.
  for (int i = 0; i < 200000; ++i) content += "<p>line " + std::to_string(i % 7) + "</p>\n";
  SimExe::SetSelfImage(kProgram + RawEntry("BIG.HTM", Compress(content, 9)));
  EXPECT_EQ(SimExe::GetEntry("big.htm"), content);
}

TEST_F(SimExeTest, ReplacingTheImageForgetsTheOldEntries) {
  SimExe::SetSelfImage(kProgram + RawEntry("A.HTM", Compress("first")));
  // This lookup has to come before the image is replaced: it makes the code use the first image,
  // so that anything remembered from it could show up in the lookups below.
  ASSERT_EQ(SimExe::GetEntry("A.HTM"), "first");
  // A.HTM now lies behind another entry and has new content, so a position or a result kept from
  // the first image would give a wrong answer.
  SimExe::SetSelfImage(kProgram + RawEntry("B.HTM", Compress("second")) + RawEntry("A.HTM", Compress("third")));
  EXPECT_EQ(SimExe::GetEntry("A.HTM"), "third");
  EXPECT_EQ(SimExe::GetEntry("B.HTM"), "second");
}

// An image and the names a walk must report, in file order and with duplicates kept.
struct ScanCase {
  const char* label;
  std::string image;
  std::vector<std::string> names;
};

// Collects the names from either form of the walk. The step used here always answers true, so both
// forms run to the end and must give the same list.
std::vector<std::string> Scanned(bool withStep, std::size_t* steps = nullptr) {
  std::vector<std::string> names;
  auto visit = [&](const std::string& name) { names.push_back(name); };
  if (withStep) {
    SimExe::ScanEntryNames(visit, [&] {
      if (steps != nullptr) ++*steps;
      return true;
    });
  } else {
    SimExe::ScanEntryNames(visit);
  }
  return names;
}

TEST_F(SimExeTest, ScanEntryNamesReportsEveryMarkerAfterTheFirst) {
  const std::string data = Compress("x");
  // A marker is examined only if it starts more than ten bytes before the end: "#1!#A\xB6" is 6
  // bytes, so with 5 bytes after it the marker starts 11 from the end and counts, with 4 it starts
  // 10 from the end and does not. The walk knows nothing of entry lengths, so marker text inside
  // data is reported too. After a hit it resumes inside the marker: in "#1!#1!#X" the last # of
  // the first marker also opens the second, giving "1!#X" and then "X".
  const std::vector<ScanCase> cases = {
      {"entries in file order", kProgram + RawEntry("B.HTM", data) + RawEntry("A.HTM", data), {"B.HTM", "A.HTM"}},
      {"only the program's own copy", kProgram, {}},
      {"ten bytes or less", "#1!#A\xB6" "1234", {}},
      {"duplicates twice", kProgram + RawEntry("A", data) + RawEntry("A", data), {"A", "A"}},
      {"lower case reported", kProgram + RawEntry("a.htm", data), {"a.htm"}},
      {"blanks trimmed", kProgram + RawEntry(" \tA.HTM ", data), {"A.HTM"}},
      {"marker text inside data", kProgram + RawEntry("A", "xx#1!#junk\xB6yy") + RawEntry("B", data),
       {"A", "junk", "B"}},
      {"overlapping markers", kProgram + "#1!#1!#X\xB6" "0123456789", {"1!#X", "X"}},
      {"no terminator ends the scan", kProgram + RawEntry("A", data) + "#1!#B no terminator follows", {"A"}},
      {"a marker starting eleven bytes from the end is examined", kProgram + "#1!#A\xB6" "12345", {"A"}},
      {"one starting ten bytes from the end is not", kProgram + "#1!#A\xB6" "1234", {}},
      // Without a step, a large image is read in stretches on several cores.
      {"entries spread over many stretches",
       kProgram + RawEntry("A", data) + std::string(SimExe::EntryIndex::kBytesPerScanThread * 3, 'g') +
           RawEntry("B", data) + std::string(SimExe::EntryIndex::kBytesPerScanThread * 2 + 7, 'g') +
           RawEntry("C", data),
       {"A", "B", "C"}},
  };
  for (const ScanCase& c : cases) {
    SimExe::SetSelfImage(c.image);
    EXPECT_EQ(Scanned(false), c.names) << c.label;
    EXPECT_EQ(Scanned(true), c.names) << c.label << " (with step)";
  }
}

// Seeded books full of spurious, overlapping and unterminated markers, and
// raw bytes with marker texts strewn in: the walk, with and without a step,
// reports exactly what the literal byte-by-byte walk reports.
TEST_F(SimExeTest, ScanAgreesWithTheLiteralWalkOnRandomImages) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::string image = archivetest::RandomBook(seed);
    // Every third seed replaces the generated book with raw bytes, so 100 of the 300 images do not
    // have the shape of a book at all.
    if (seed % 3 == 0) {
      std::mt19937 random(seed);
      const char* pieces[] = {"#1!#", "!2!#", "\xB6", "#1!", "1!#", "#", " ", "\x01", "A.HTM"};
      // Between 0 and 63 filler bytes shift everything after them, so markers fall at varying
      // offsets.
      image.assign(random() % 64, 'x');
      // Roughly half of the draws are marker pieces, the rest single random bytes. Fragments such
      // as "#1!" followed by "#" form whole markers across two draws.
      for (int i = 0; i < 200; ++i) image += random() % 2 ? pieces[random() % 9] : std::string(1, static_cast<char>(random()));
    }
    SimExe::SetSelfImage(image);
    const std::vector<std::string> expected = archivetest::PlainScanNames(image);
    EXPECT_EQ(Scanned(false), expected) << "seed " << seed;
    EXPECT_EQ(Scanned(true), expected) << "seed " << seed << " (with step)";
  }
}

// A large image is walked on several cores without a step; markers every
// few hundred bytes stand across every stretch's edge, wherever it falls.
TEST_F(SimExeTest, ScanOnEveryCoreAgreesWithTheBlockWalkOnALargeImage) {
  std::mt19937 random(7);
  std::string image = kProgram;
  // Six full stretches and an uneven remainder, so the image does not end on a stretch's edge.
  const std::size_t size = SimExe::EntryIndex::kBytesPerScanThread * 6 + 12345;
  for (int k = 0; image.size() < size; ++k) {
    image.append(200 + random() % 600, 'x');
    // About one marker in five is an end marker with neither number nor terminator, which must not
    // be reported. The others carry k, so a lost, repeated or misplaced name shows up in the
    // comparison.
    image += random() % 5 == 0 ? "!2!#N" : "#1!#N" + std::to_string(k) + "\xB6";
  }
  SimExe::SetSelfImage(image);
  const std::vector<std::string> walked = Scanned(true);
  // Guards against an empty comparison: two walks that both found next to nothing would otherwise
  // agree.
  ASSERT_GT(walked.size(), 20000u);
  EXPECT_EQ(Scanned(false), walked);
  EXPECT_EQ(walked, archivetest::PlainScanNames(image));
}

TEST_F(SimExeTest, ScanStepRunsBeforeTheWalkBetweenBlocksAndBeforeEachVisit) {
  // Three entries spread over several blocks of the walk.
  const std::string gap(SimExe::kScanBlockBytes * 2, 'g');
  const std::string image =
      kProgram + RawEntry("A", Compress("x")) + gap + RawEntry("B", Compress("y")) + gap + RawEntry("C", Compress("z"));
  SimExe::SetSelfImage(image);
  std::size_t steps = 0;
  std::vector<std::size_t> stepsAtVisit;
  // Both callbacks share the counter, so each visit records how many steps had run by the time its
  // name was reported.
  SimExe::ScanEntryNames([&](const std::string&) { stepsAtVisit.push_back(steps); }, [&] {
    ++steps;
    return true;
  });
  ASSERT_EQ(stepsAtVisit.size(), 3u);
  // Before the first byte, and before the first visit.
  EXPECT_EQ(stepsAtVisit[0], 2u);
  // At least once per block passed, and once more before each visit.
  const std::size_t blocks = (image.size() - 10 + SimExe::kScanBlockBytes - 1) / SimExe::kScanBlockBytes;
  // The division above rounds up, leaving out the last ten bytes, where no marker is examined. If
  // four whole blocks and a little more remain, that makes 5 blocks, and with one further step for
  // each of the three visits exactly 8 steps.
  EXPECT_EQ(steps, blocks + 3);
  // The gap between A and B is two blocks long, so at least one block step and the step before B's
  // visit lie between them.
  EXPECT_GE(stepsAtVisit[1] - stepsAtVisit[0], 2u);
}

TEST_F(SimExeTest, ScanEndsAtOnceWhenTheStepAnswersFalse) {
  const std::string gap(SimExe::kScanBlockBytes, 'g');
  std::string image = kProgram;
  for (const char* name : {"A", "B", "C", "D"}) image += RawEntry(name, Compress("x")) + gap;
  struct StopCase {
    std::size_t stopAtStep;  // the step that answers false, counted from 1
    std::vector<std::string> visited;
  };
  // Steps: 1 before the walk, 2 before A, 3 after the first block, 4 before B ...
  const std::vector<StopCase> cases = {{1, {}}, {2, {}}, {3, {"A"}}, {4, {"A"}}, {6, {"A", "B"}}};
  SimExe::SetSelfImage(image);
  // Traced for a stop at step 6: step 5 follows the second block and step 6 comes before C, so A
  // and B are visited and C is not. A false answer just before a visit therefore suppresses that
  // visit.
  for (const StopCase& c : cases) {
    std::size_t steps = 0;
    std::vector<std::string> visited;
    SimExe::ScanEntryNames([&](const std::string& name) { visited.push_back(name); },
                           [&] { return ++steps < c.stopAtStep; });
    EXPECT_EQ(visited, c.visited) << "stopping at step " << c.stopAtStep;
    EXPECT_EQ(steps, c.stopAtStep) << "no step runs after the one that stopped the walk";
  }
}

TEST_F(SimExeTest, IsInternalEntryName) {
  // The rows ask for the extension .MOXE in capitals at the very end of the last path component. A
  // slash, a backslash or a colon starts a new component, so "DIR.MOXE\PAGE" and "A.MOXE:STREAM"
  // do not count, while ".MOXE" with nothing before the dot does.
  const struct {
    const char* name;
    bool internal;
  } cases[] = {
      {"XSE1.MOXE", true},        {"B9.MOXE", true},        {"xse1.moxe", false},    {"XSE1.MOXE.HTM", false},
      {"DIR.MOXE\\PAGE", false},  {"DIR\\LOGO.MOXE", true}, {"C:X.MOXE", true},      {"A.MOXE:STREAM", false},
      {"MOXE", false},            {".MOXE", true},          {"A.MOXEX", false},      {"DIR/A.MOXE", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SimExe::IsInternalEntryName(c.name), c.internal) << c.name;
}

TEST_F(SimExeTest, StringToStreamLeavesThePositionAtZero) {
  platform::system::TMemoryStream stream;
  stream.Write("0123456789", 10);
  // The text has to land at the start of the stream, not behind the ten bytes already written:
  // three bytes are replaced and seven stay.
  SimExe::StringToStream("abc", stream);
  EXPECT_EQ(stream.Position(), 0);
  // A stream that held more keeps its tail.
  EXPECT_EQ(stream.Bytes(), "abc3456789");
}

TEST_F(SimExeTest, LoadSelfImageReadsTheProgramFile) {
  SimExe::LoadSelfImage();
  const std::string file = testsupport::ReadFile(platform::system::ProgramFilePath());
  EXPECT_EQ(SimExe::SelfImage(), file);
}

TEST_F(SimExeTest, LookupsLoadTheImageWhenEmpty) {
  // Starts from no image, so the lookup below has to load one by itself.
  SimExe::ReleaseSelfImage();
  EXPECT_EQ(SimExe::GetEntry("NO SUCH ENTRY"), "");
  // An empty answer alone would not prove that anything was loaded; the size shows that the image
  // is the running program's file.
  EXPECT_EQ(SimExe::SelfImage().size(), std::filesystem::file_size(platform::system::ProgramFilePath()));
}

TEST_F(SimExeTest, LoadSelfImageFromReadsAFileAndReportsOneThatCannotBeOpened) {
  testsupport::TempDir dir;
  const std::string book = kProgram + RawEntry("A.HTM", Compress("from file"));
  testsupport::WriteFile(dir / "book", book);
  SimExe::LoadSelfImageFrom(dir / "book");
  EXPECT_EQ(SimExe::SelfImage(), book);
  EXPECT_EQ(SimExe::GetEntry("a.htm"), "from file");

  const std::string missing = dir / "missing";
  // FAIL ends the test if the load returns normally. Only the open error is caught, so an
  // exception of another type fails the test as well.
  try {
    SimExe::LoadSelfImageFrom(missing);
    FAIL() << "no error for a missing file";
  } catch (const platform::system::EFOpenError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + missing);
  }
  // A failed load leaves the image as it was.
  EXPECT_EQ(SimExe::GetEntry("A.HTM"), "from file");
}

}  // namespace

namespace {

#if !defined(_WIN32)
// The path of the file mapped at the address, from the process's map list;
// empty for anonymous memory.
std::string MappedPathAt(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream fields(line);
    fields >> std::hex >> start >> dash >> end;
    if (at < start || at >= end) continue;
    const std::size_t slash = line.find('/');
    return slash == std::string::npos ? "" : line.substr(slash);
  }
  return "";
}

// Bytes of the process's resident pages in the mapping that holds the
// address, from the process's detailed map list.
std::size_t ResidentBytesOfMappingAt(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> start >> dash >> end && dash == '-') {
      inside = at >= start && at < end;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      return std::stoul(line.substr(4)) * 1024;
    }
  }
  return 0;
}

#endif

// The index scan and the walk of the names read every page of the book; the
// pages they read do not stay counted against the process, and entries read
// afterwards bring back what they need with the same bytes.
TEST_F(SimExeTest, ScannedPagesOfAMappedBookDoNotStayResident) {
#if defined(_WIN32)
  GTEST_SKIP() << "the resident pages of a mapping are read from the Linux map list";
#else
  testsupport::TempDir dir;
  const std::string path = dir / "book";
  std::mt19937 random(11);
  std::string noise(std::size_t{12} << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // Stored data: noise does not compress, so the book is as large as it.
  const std::string book = kProgram + RawEntry("A.HTM", Compress("first page")) +
                           RawEntry("B.PNG", Compress(noise, 0)) + RawEntry("C.PNG", Compress(noise, 0));
  testsupport::WriteFile(path, book);
  SimExe::LoadSelfImageFrom(path);
  const std::string_view image = SimExe::SelfImage();
  const std::size_t whole = image.size();
  auto resident = [&] { return ResidentBytesOfMappingAt(image.data()); };
  // The system maps a file's pages in blocks of up to 2 MB around each read.
  const std::size_t few = whole / 4;

  EXPECT_EQ(SimExe::GetEntry("A.HTM"), "first page");
  EXPECT_LT(resident(), few) << "after the index scan";

  // The measure itself: every byte read keeps the whole book resident.
  EXPECT_EQ(std::count(image.begin(), image.end(), '\xB6'), std::count(book.begin(), book.end(), '\xB6'));
  EXPECT_GT(resident(), whole - whole / 4);
  SimExe::ReleaseSelfImagePages();
  EXPECT_LT(resident(), few) << "after the release";

  EXPECT_EQ(Scanned(false), (std::vector<std::string>{"A.HTM", "B.PNG", "C.PNG"}));
  EXPECT_LT(resident(), few) << "after the walk of the names";
  EXPECT_EQ(SimExe::GetEntry("C.PNG"), noise);
  EXPECT_EQ(SimExe::SelfImage(), book);
#endif
}

TEST_F(SimExeTest, LoadSelfImageFromMapsTheFileInsteadOfCopyingIt) {
  testsupport::TempDir dir;
  const std::string path = dir / "book";
  testsupport::WriteFile(path, kProgram + RawEntry("A.HTM", Compress("mapped")));
  SimExe::LoadSelfImageFrom(path);
#if defined(_WIN32)
  // Windows names no file for a view, but tells a view of a file from
  // private memory.
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_NE(::VirtualQuery(SimExe::SelfImage().data(), &info, sizeof info), 0u);
  EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_MAPPED));
#else
  // The map list shows the path with symbolic links resolved, so the expected path is resolved
  // too, in case the temporary folder is reached through a link.
  EXPECT_EQ(MappedPathAt(SimExe::SelfImage().data()), std::filesystem::canonical(path).string());
#endif
  EXPECT_EQ(SimExe::GetEntry("A.HTM"), "mapped");
}

// Another process may cut the book short while it is mapped. Reads past the
// new end see zero bytes instead of ending the process: an entry cut through
// no longer decodes, one cut off is absent, those before the cut still read,
// and the walk reaches the end.
TEST_F(SimExeTest, ABookCutShortWhileMappedReadsAsZerosPastTheCut) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows refuses to cut short a file that is mapped";
#else
  testsupport::TempDir dir;
  const std::string path = dir / "book";
  std::mt19937 random(7);
  // A mebibyte of random bytes hardly compresses, so B.PNG spans many memory pages. The cut then
  // leaves whole pages without a file behind them, where a plain read of the mapping would raise
  // SIGBUS; within the last remaining page the system itself supplies zeros.
  std::string noise(std::size_t{1} << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string head = kProgram + RawEntry("A.HTM", Compress("before the cut"));
  const std::string book = head + RawEntry("B.PNG", Compress(noise)) + RawEntry("C.HTM", Compress("after the cut"));
  testsupport::WriteFile(path, book);
  SimExe::LoadSelfImageFrom(path);
  // The index is built now, while every entry is still there.
  ASSERT_EQ(SimExe::GetEntry("C.HTM"), "after the cut");

  // 100 bytes into B.PNG's entry: its marker and name survive, most of its data is gone, and C.HTM
  // lies wholly past the cut.
  const std::size_t cut = head.size() + 100;
  // Shortens the same file in place, so the existing mapping is affected; putting a new file at
  // that path would leave the mapped one untouched.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);

  EXPECT_EQ(SimExe::GetEntry("A.HTM"), "before the cut");
  EXPECT_THROW(SimExe::GetEntry("B.PNG"), SimExe::EZDecompressionError);
  // The index names entries by the image's own bytes: one whose name was cut
  // off is no longer found.
  EXPECT_EQ(SimExe::GetEntry("C.HTM"), "");
  const std::string_view image = SimExe::SelfImage();
  // The view keeps the length it had at loading, so the lost part must still be readable in full.
  ASSERT_EQ(image.size(), book.size());
  EXPECT_EQ(image.substr(0, cut), std::string_view(book).substr(0, cut));
  EXPECT_TRUE(std::all_of(image.begin() + static_cast<long>(cut), image.end(), [](char c) { return c == 0; }));
  // B.PNG is still listed although it no longer decodes, because the walk needs only the marker,
  // the name and its terminator.
  EXPECT_EQ(Scanned(false), (std::vector<std::string>{"A.HTM", "B.PNG"}));

  // A later load sees the file as it now is.
  SimExe::LoadSelfImageFrom(path);
  EXPECT_EQ(SimExe::SelfImage().size(), cut);
#endif
}

}  // namespace
