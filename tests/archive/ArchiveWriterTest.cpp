/*
 * Builds books with the archive writer and checks that they read back, or that the writer refuses
 * them. A book is the program's bytes followed by entries, each an opening text, a name, the byte
 * 0xB6, compressed data and an end marker that repeats the name. Readers find these by searching
 * for text, so marker text in a name, in data or in the program can mislead them, and most tests
 * here provoke that. Finished books go to SimExe as the self image, which the fixture releases
 * after each test, and CheckBook gives a second opinion on the raw bytes.
 */
#include "archive/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ReferenceSearch.h"
#include "archive/SimExe.h"

namespace {

using archive::ArchiveWriter;
using archive::CheckBook;
using archive::Compress;
using archive::EArchiveWriteError;
using archive::RawEntry;

// The program part holds one opening text itself, followed by a zero byte instead of an entry
// name, so counts of "#1!#" in a book start at one. The length 12 covers "program " and the four
// marker characters.
const std::string kProgram = std::string("program #1!#", 12) + std::string(1, '\0') + "rest of the program";

// The search resumes one byte after each hit, so overlapping hits count: "#1!#1!#" holds "#1!#"
// twice.
std::size_t Count(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

// Incompressible bytes: deflate keeps them as stored blocks, so any marker
// text planted in them survives as raw bytes in the compressed data.
std::string Noise(std::size_t length, std::uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so the same bytes come out on each
  // platform.
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class ArchiveWriterTest : public ::testing::Test {
 protected:
  // The self image is shared by the whole process, so it is dropped here lest the next test read
  // this one's book.
  void TearDown() override { SimExe::ReleaseSelfImage(); }
};

// Add itself must throw, before Finish is reached. Each case gets a fresh writer that already
// holds INDEX.HTM, which is what makes index.htm a duplicate. The zero-byte name needs its
// explicit length 6, or the literal would end before that byte.
TEST_F(ArchiveWriterTest, RefusesNamesTheArchiveCannotHold) {
  const struct {
    const char* label;
    std::string name;
  } refused[] = {
      {"empty", ""},
      {"terminator byte", "A\xB6.HTM"},
      {"leading blank", " A.HTM"},
      {"trailing blank", "A.HTM "},
      {"leading control byte", "\tA.HTM"},
      {"trailing zero byte", std::string("A.HTM\0", 6)},
      {"same name in other letter case", "index.htm"},
  };
  for (const auto& c : refused) {
    ArchiveWriter writer(kProgram);
    writer.Add("INDEX.HTM", "x");
    EXPECT_THROW(writer.Add(c.name, "x"), EArchiveWriteError) << c.label;
  }
  ArchiveWriter writer(kProgram);
  EXPECT_NO_THROW(writer.Add("A B.HTM", "inner blanks are fine"));
}

TEST_F(ArchiveWriterTest, WritesEntriesInOrderUpperCasedAndReadable) {
  ArchiveWriter writer(kProgram);
  writer.Add("index.htm", "<html>home</html>");
  writer.Add("Pics\\Logo.bmp", std::string("BM\0\1\2", 5));
  writer.Add("XSE1.MOXE", "");
  const std::string book = writer.Finish();

  EXPECT_EQ(book.substr(0, kProgram.size()), kProgram);
  // Comparing raw bytes pins the entry order as the order of the Add calls, and shows that empty
  // content still gets a full entry.
  EXPECT_EQ(book.substr(kProgram.size()),
            RawEntry("INDEX.HTM", Compress("<html>home</html>")) + RawEntry("PICS\\LOGO.BMP", Compress(std::string("BM\0\1\2", 5))) +
                RawEntry("XSE1.MOXE", Compress("")));
  SimExe::SetSelfImage(book);
  EXPECT_EQ(SimExe::GetEntry("Index.Htm"), "<html>home</html>");
  EXPECT_EQ(SimExe::GetEntry("PICS\\LOGO.BMP"), std::string("BM\0\1\2", 5));
  std::vector<std::string> names;
  SimExe::ScanEntryNames([&](const std::string& name) { names.push_back(name); });
  EXPECT_EQ(names, (std::vector<std::string>{"INDEX.HTM", "PICS\\LOGO.BMP", "XSE1.MOXE"}));
  EXPECT_TRUE(CheckBook(book).empty());
}

// Text is planted between two runs of noise in A.BIN, and the book must still give back both
// contents. A planted "!2!#B.BIN" would otherwise stand before B.BIN's own entry and be found
// first as its end.
TEST_F(ArchiveWriterTest, RecompressesEntriesWhoseDataWouldBeReadWrongly) {
  const struct {
    const char* label;
    std::string planted;  // marker text planted in the first entry's incompressible content
  } cases[] = {
      {"opening text in the data", "#1!#"},
      {"another entry's end marker in the data", "!2!#B.BIN"},
      {"another entry's marker in the data", "#1!#B.BIN\xB6"},
  };
  for (const auto& c : cases) {
    const std::string first = Noise(3000, 1) + c.planted + Noise(3000, 2);
    const std::string second = Noise(500, 3);
    // Compressed the plain way, the planted text would be there.
    ASSERT_NE(Compress(first).find(c.planted), std::string::npos) << c.label;

    ArchiveWriter writer(kProgram);
    writer.Add("A.BIN", first);
    writer.Add("B.BIN", second);
    const std::string book = writer.Finish();
    // One opening text belongs to kProgram and one to each of the two entries; a fourth would be
    // the planted one.
    EXPECT_EQ(Count(book, "#1!#"), 3u) << c.label;
    SimExe::SetSelfImage(book);
    EXPECT_EQ(SimExe::GetEntry("A.BIN"), first) << c.label;
    EXPECT_EQ(SimExe::GetEntry("B.BIN"), second) << c.label;
    EXPECT_TRUE(CheckBook(book).empty()) << c.label;
  }
}

// The clash lies in the names or the program, so changing the compressed data cannot remove it,
// and Finish must throw. For example, the end marker "!2!#INDEX.HTML" starts with "!2!#INDEX.HTM",
// so a search for the shorter name's end stops there. Likewise "A#1!" followed by the next "#1!#"
// forms an extra opening text across the join.
TEST_F(ArchiveWriterTest, RefusesBooksNoCompressionCanMend) {
  const struct {
    const char* label;
    std::string program;
    std::vector<std::string> names;
    std::string named;  // the entry the error must name
  } cases[] = {
      {"longer name before its prefix", kProgram, {"INDEX.HTML", "INDEX.HTM"}, "\"INDEX.HTM\""},
      {"program holds an end marker for the name", kProgram + "!2!#A.HTM", {"A.HTM"}, "\"A.HTM\""},
      {"program holds an entry marker for the name", kProgram + "#1!#A.HTM\xB6", {"A.HTM"}, "\"A.HTM\""},
      {"an earlier name holds this entry's marker", kProgram, {"X#1!#B", "B"}, "\"B\""},
      // Names that make the entry scan see markers that are none.
      {"a name holds the opening text", kProgram, {"X#1!#Y.HTM", "Z.HTM"}, "\"X#1!#Y.HTM\""},
      {"a name ends where the next opening completes it", kProgram, {"A#1!", "B.HTM"}, "\"A#1!\""},
      {"a name begins where its end marker completes it", kProgram, {"1!#B.HTM"}, "\"1!#B.HTM\""},
  };
  for (const auto& c : cases) {
    ArchiveWriter writer(c.program);
    for (const std::string& name : c.names) writer.Add(name, "<html>" + name + "</html>");
    try {
      writer.Finish();
      ADD_FAILURE() << c.label << ": no error";
    } catch (const EArchiveWriteError& error) {
      // The name is searched for with its quotes, so "B" is not mistaken for the tail of "X#1!#B".
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << c.label << ": " << error.what();
    }
  }
}

// These archives are put together with RawEntry because the writer would refuse or mend several of
// them. The reports are joined into one text, so the expected words may stand in any of them.
TEST_F(ArchiveWriterTest, CheckBookReportsWhatAReaderReadsWrongly) {
  const std::string good = Compress("<html>ok</html>");
  const struct {
    const char* label;
    std::string archive;
    std::string problemAbout;  // text every reported problem list must contain
  } cases[] = {
      {"longer name first", RawEntry("INDEX.HTML", good) + RawEntry("INDEX.HTM", good), "\"INDEX.HTM\""},
      {"duplicate", RawEntry("A", good) + RawEntry("A", good), "more than once"},
      {"lower case", RawEntry("a.htm", good), "lower-case"},
      {"leading blank", RawEntry(" A.HTM", good), "\"A.HTM\""},
      {"damaged data", RawEntry("A", "not zlib"), "data error"},
      {"end marker missing", "#1!#A\xB6" + good, "\"A\""},
      {"opening text in data", RawEntry("A", good + "#1!#") + RawEntry("B", good), "opening text"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> problems = CheckBook(kProgram + c.archive);
    ASSERT_FALSE(problems.empty()) << c.label;
    std::string all;
    for (const std::string& problem : problems) all += problem + "\n";
    EXPECT_NE(all.find(c.problemAbout), std::string::npos) << c.label << ":\n" << all;
  }
  // The same two names as in the first case, now with the shorter one first, must give no report.
  EXPECT_TRUE(CheckBook(kProgram + RawEntry("INDEX.HTM", good) + RawEntry("INDEX.HTML", good)).empty());
}

// Books of many similar names, written in random order, read back entry by
// entry exactly as the plain first-occurrence search says.
TEST_F(ArchiveWriterTest, WrittenBooksReadBackUnderThePlainRules) {
  std::mt19937 random(99);
  for (int book = 0; book < 200; ++book) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
      std::string name = "P" + std::to_string(random() % 20);
      // Twenty numbers with or without .HTM make prefixes common: P1 begins both P1.HTM and P10.
      // Repeated names are dropped, since Add refuses them.
      if (random() % 2 == 0) name += ".HTM";
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    // Sorted byte-wise, every name comes before the names it is a prefix of.
    std::sort(names.begin(), names.end());
    ArchiveWriter writer(kProgram);
    for (const std::string& name : names) writer.Add(name, "content of " + name);
    const std::string image = writer.Finish();
    SimExe::SetSelfImage(image);
    for (const std::string& name : names) {
      const auto location = archivetest::PlainLocate(image, name);
      ASSERT_TRUE(location.has_value()) << name;
      // dataEnd is the position just past the data, so the difference is its length. The bytes
      // must equal a plain Compress, so the writer changed nothing without need.
      EXPECT_EQ(Compress("content of " + name), image.substr(location->dataStart, location->dataEnd - location->dataStart));
      EXPECT_EQ(SimExe::GetEntry(name), "content of " + name);
    }
  }
}

}  // namespace
