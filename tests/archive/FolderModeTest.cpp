#include "archive/FolderMode.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FolderTestSupport.h"
#include "archive/ArchiveWriter.h"
#include "archive/ExtractPagesWithSeed.h"
#include "archive/SimExe.h"
#include "platform/system/CodePage.h"
#include "platform/system/Exception.h"
#include "platform/system/Paths.h"
#include "platform/system/TimeOfDay.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using archive::Compress;
using archive::RawEntry;
using foldertest::ReadTree;
using foldertest::Tree;

// The program part of a book: its own copy of the opening text, followed by
// a zero byte, as the reader's file holds it.
const std::string kProgram = std::string("\x7f" "ELF....#1!#", 12) + std::string(1, '\0') + "program bytes";

struct Entry {
  std::string name;
  std::string content;
};

std::string Book(const std::vector<Entry>& entries) {
  std::string book = kProgram;
  for (const auto& entry : entries) book += RawEntry(entry.name, Compress(entry.content));
  return book;
}

// The folder names the generator gives for seed, worked out here from the
// rule itself in 64-bit arithmetic: seed := (seed * 134775813 + 1) mod 2^32,
// a draw below n is (seed * n) >> 32; two draws, below 30000 then 20000.
std::vector<std::string> DrawnNames(std::uint64_t seed, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    seed = (seed * 134775813ULL + 1ULL) % 4294967296ULL;
    const std::uint64_t first = (seed * 30000ULL) >> 32;
    seed = (seed * 134775813ULL + 1ULL) % 4294967296ULL;
    const std::uint64_t second = (seed * 20000ULL) >> 32;
    names.push_back("TMP" + std::to_string(first) + "-" + std::to_string(second));
  }
  return names;
}

constexpr std::uint32_t kSeed = 45296789;  // 12:34:56.789

class FolderModeTest : public foldertest::FolderFixture {
 protected:
  // Extracts the current self image; the folder path as handed out.
  std::string Extract(std::uint32_t seed = kSeed) {
    platform::system::WideString folder;
    SimExe::ExtractPagesWithSeed(folder, seed);
    return platform::system::WideToPath(folder);
  }

  std::string FolderFor(const std::string& name) const { return foldertest::HandedOut(m_tmp.Path() / name); }
};

struct LayoutCase {
  const char* label;
  std::vector<Entry> entries;
  Tree expected;  // below the extracted folder
};

TEST_F(FolderModeTest, WritesEveryPageEntryUnderItsName) {
  const std::vector<LayoutCase> cases = {
      // Each level is made before the next, or the innermost could not exist.
      {"nested folders", {{"IMG/A/B.GIF", "gif"}}, {{"IMG/", ""}, {"IMG/A/", ""}, {"IMG/A/B.GIF", "gif"}}},
      {"backslash levels", {{"IMG\\C.GIF", "c"}}, {{"IMG/", ""}, {"IMG/C.GIF", "c"}}},
      {"a page at the top", {{"INDEX.HTM", "<p>1</p>"}}, {{"INDEX.HTM", "<p>1</p>"}}},
      {"an empty entry writes no file", {{"EMPTY.HTM", ""}, {"NEXT.HTM", "n"}}, {{"NEXT.HTM", "n"}}},
      {"a lower-case name gets its folders only", {{"img/low.gif", "x"}}, {{"img/", ""}}},
      {"internal entries are never written",
       {{"XSE1.MOXE", "[x]"}, {"SUB\\B1.MOXE", "bmp"}, {"PAGE.HTM", "p"}},
       {{"PAGE.HTM", "p"}}},
      {"only internal entries leave an empty folder", {{"XSE1.MOXE", "[x]"}, {"XSE2.MOXE", "A.HTM"}}, {}},
      {"the same name twice writes the first content",
       {{"DUP.HTM", "first"}, {"DUP.HTM", "second"}},
       {{"DUP.HTM", "first"}}},
      // "." and empty levels stay inside the folder and name the same file.
      {"a dot level", {{"A/./B.HTM", "b"}}, {{"A/", ""}, {"A/B.HTM", "b"}}},
      {"an empty level", {{"A//B.HTM", "b"}}, {{"A/", ""}, {"A/B.HTM", "b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::TempDir tmp;
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
    SimExe::SetSelfImage(Book(c.entries));
    const std::string folder = Extract();
    ASSERT_EQ(folder, foldertest::HandedOut(tmp.Path() / DrawnNames(kSeed, 1)[0]));
    EXPECT_EQ(ReadTree(folder), c.expected);
    // Nothing is written beside the folder.
    EXPECT_EQ(ReadTree(tmp.Path()).size(), c.expected.size() + 1);
  }
}

// A page stored under an escaped name ("schön.htm" holds the byte 0xB6) is
// written under that name and reached under the author's name as well: a
// link where the system makes one, a copy elsewhere.
TEST_F(FolderModeTest, AnEscapedNameIsReachedUnderTheAuthorsNameToo) {
  const std::vector<Entry> entries = {{"SCH%C3%B6N.HTM", "schoen"},
                                      {"%D0%B6UK/A.HTM", "in a folder"},
                                      {"A%2FB.HTM", "an escape that stands for itself"},
                                      {"PLAIN.HTM", "plain"},
                                      // A "." or empty level is no level to climb from the link.
                                      {"./SCH%C3%B6NE.HTM", "with a dot level"},
                                      {"A//%D0%B6X.HTM", "with an empty level"}};
  SimExe::SetSelfImage(Book(entries));
  const std::string folder = Extract();
  // Entry names are 8-bit text, written as the system's paths.
  const auto read = [&folder](const std::string& name) {
    return testsupport::ReadFile(platform::system::PathFromUtf8(folder + platform::system::AnsiToPath(name)));
  };
  for (const Entry& entry : entries) EXPECT_EQ(read(entry.name), entry.content) << entry.name;
  EXPECT_EQ(read("SCH\xC3\xB6N.HTM"), "schoen");
  EXPECT_EQ(read("\xD0\xB6UK/A.HTM"), "in a folder");
  EXPECT_EQ(read("SCH\xC3\xB6NE.HTM"), "with a dot level");
  EXPECT_EQ(read("A/\xD0\xB6X.HTM"), "with an empty level");
  // Nothing else is added: four names more than entries, and their folders
  // (the two of the one in a folder, and "A").
  Tree tree = ReadTree(folder);
  EXPECT_EQ(tree.size(), entries.size() + 4 + 3);
  EXPECT_EQ(tree.count("A/B.HTM"), 0u);
}

TEST_F(FolderModeTest, ABookFromTheWriterIsExtractedWhole) {
  archive::ArchiveWriter writer(kProgram);
  writer.Add("xse1.moxe", "[eBook]\ntitle=T\n");
  writer.Add("index.htm", "<a href=\"css/s.css\">");
  writer.Add("css/s.css", "body{}");
  writer.Add("pics\\logo.gif", std::string("GIF89a\0\x01", 8));
  SimExe::SetSelfImage(writer.Finish());

  const std::string folder = Extract();
  EXPECT_EQ(ReadTree(folder), (Tree{{"INDEX.HTM", "<a href=\"css/s.css\">"},
                                    {"CSS/", ""},
                                    {"CSS/S.CSS", "body{}"},
                                    {"PICS/", ""},
                                    {"PICS/LOGO.GIF", std::string("GIF89a\0\x01", 8)}}));
}

TEST_F(FolderModeTest, AnEntryThatFailsToDecodeStopsTheExtraction) {
  SimExe::SetSelfImage(kProgram + RawEntry("A.HTM", Compress("a")) + RawEntry("SUB/B.HTM", Compress("b")) +
                       RawEntry("BAD.HTM", "not a zlib stream") + RawEntry("C.HTM", Compress("c")));
  platform::system::WideString variable;
  EXPECT_THROW(SimExe::ExtractPagesWithSeed(variable, kSeed), SimExe::EZDecompressionError);

  // The caller already holds the folder, so it can remove what was written.
  const std::string folder = platform::system::WideToPath(variable);
  ASSERT_EQ(folder, FolderFor(DrawnNames(kSeed, 1)[0]));
  EXPECT_EQ(ReadTree(folder), (Tree{{"A.HTM", "a"}, {"SUB/", ""}, {"SUB/B.HTM", "b"}}));

  EXPECT_TRUE(SimExe::DeleteFolder(folder.substr(0, folder.size() - 1)));
  EXPECT_FALSE(fs::exists(folder));
}

// A book of many entries drawn from a seed: nested folders in both
// separators, "." and doubled levels, empty and lower-case entries, internal
// entries, a name too long for the file system and, now and then, data that
// do not decode. With clash set, one entry's file stands where another needs
// a folder, or two entries write the same file.
std::string RandomFolderBook(std::uint32_t seed, bool clash) {
  std::mt19937 random(seed);
  const std::vector<std::string> levels = {"IMG", "CSS", "PAGES", "A", "B"};
  std::string book = kProgram;
  const int count = 150 + static_cast<int>(random() % 150);
  const int clashAt = static_cast<int>(random() % static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    std::string name;
    const int depth = static_cast<int>(random() % 4);
    for (int d = 0; d < depth; ++d) {
      name += levels[random() % levels.size()];
      const unsigned separator = random() % 10;
      name += separator == 0 ? "/./" : separator == 1 ? "//" : separator < 5 ? "\\" : "/";
    }
    name += "P" + std::to_string(i) + (random() % 2 ? ".HTM" : ".GIF");
    const unsigned kind = random() % 40;
    if (kind == 0) name = "XSE" + std::to_string(i) + ".MOXE";
    if (kind == 1) name = "low/" + std::to_string(i) + ".htm";
    if (kind == 2) name = "IMG/" + std::string(300, 'L') + std::to_string(i);
    if (clash && i == clashAt) name = random() % 2 ? "IMG" : "IMG/P0.GIF";
    std::string content(random() % 3 == 0 ? 0 : random() % 20000, '\0');
    for (char& c : content) c = static_cast<char>('a' + random() % 7);
    std::string data = Compress(content);
    if (random() % 70 == 0) data = "not a zlib stream";
    book += RawEntry(name, data);
  }
  return book;
}

// The extraction the plain way: every page entry in book order, its folders
// and then its file, until the first error.
std::string ExtractOneByOne(const std::string& folder) {
  try {
    SimExe::ScanEntryNames([&](const std::string& name) {
      if (SimExe::IsInternalEntryName(name)) return;
      std::string path = name;
      std::replace(path.begin(), path.end(), '\\', '/');
      SimExe::MakeEntryFolders(name, folder);
      SimExe::ExtractEntry(name, folder + path);
    });
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// The folder the plain one-by-one extraction leaves below tmp, and its error.
struct PlainExtraction {
  explicit PlainExtraction(const fs::path& tmp) : folder(foldertest::InMessage(tmp / "plain")) {
    fs::create_directory(folder);
    error = ExtractOneByOne(folder);
  }
  std::string folder;
  std::string error;
};

// Whatever the cores do in what order, the folder ends as the one-by-one
// extraction leaves it, and the same error (the first in book order) is
// reported; nothing of the entries after it stays on disk.
TEST_F(FolderModeTest, ExtractionOnEveryCoreLeavesWhatOneByOneLeaves) {
  const fs::path workingFolder = fs::current_path();
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    testsupport::TempDir tmp;
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
    SimExe::SetSelfImage(RandomFolderBook(seed, seed % 4 == 0));
    const std::string plainFolder = foldertest::InMessage(tmp.Path() / "plain");
    fs::create_directory(plainFolder);
    // The working folder moves to the program's folder once an entry is
    // written, whichever way.
    fs::current_path(tmp.Path());
    const std::string plainError = ExtractOneByOne(plainFolder);
    const fs::path plainWorkingFolder = fs::current_path();
    fs::current_path(tmp.Path());

    platform::system::WideString variable;
    std::string error;
    try {
      SimExe::ExtractPagesWithSeed(variable, seed);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(fs::current_path(), plainWorkingFolder);
    fs::current_path(workingFolder);
    const std::string folder = platform::system::WideToPath(variable);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(ReadTree(folder), ReadTree(plainFolder));
    // A file error names the path, which lies in the other folder, written
    // with the system's separators.
    const std::string written =
        platform::system::Utf8FromPath(platform::system::PathFromUtf8(folder).make_preferred());
    const std::size_t at = plainError.find(plainFolder);
    const std::string expectedError =
        at == std::string::npos ? plainError : plainError.substr(0, at) + written + plainError.substr(at + plainFolder.size());
    EXPECT_EQ(error, expectedError);
  }
}

// The caller's messages are handled while the entries are written, on the
// parallel road and on the one-by-one road (clashing names), and the folder
// ends the same.
TEST_F(FolderModeTest, TheCallersMessagesAreHandledWhileEntriesAreWritten) {
  for (const bool clash : {false, true}) {
    SCOPED_TRACE(clash ? "one by one" : "on every core");
    testsupport::TempDir tmp;
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
    SimExe::SetSelfImage(RandomFolderBook(8, clash));
    const PlainExtraction plain(tmp.Path());

    int turns = 0;
    platform::system::WideString variable;
    std::string error;
    try {
      SimExe::ExtractPagesWithSeed(variable, kSeed, [&turns] { ++turns; });
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_GE(turns, 1);
    EXPECT_EQ(error.empty(), plain.error.empty());
    EXPECT_EQ(ReadTree(platform::system::WideToPath(variable)), ReadTree(plain.folder));
  }
}

// An error raised while the messages are handled ends the extraction and is
// the one reported; the caller holds the folder to remove it.
TEST_F(FolderModeTest, AnErrorWhileHandlingMessagesEndsTheExtraction) {
  for (const bool clash : {false, true}) {
    SCOPED_TRACE(clash ? "one by one" : "on every core");
    testsupport::TempDir tmp;
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
    SimExe::SetSelfImage(RandomFolderBook(8, clash));
    platform::system::WideString variable;
    try {
      SimExe::ExtractPagesWithSeed(variable, kSeed, [] { throw platform::system::Exception("the window went"); });
      ADD_FAILURE() << "the extraction went on";
    } catch (const platform::system::Exception& e) {
      EXPECT_STREQ(e.what(), "the window went");
    }
    const std::string folder = platform::system::WideToPath(variable);
    ASSERT_EQ(folder, foldertest::HandedOut(tmp.Path() / DrawnNames(kSeed, 1)[0]));
    EXPECT_TRUE(SimExe::DeleteFolder(folder.substr(0, folder.size() - 1)));
    EXPECT_FALSE(fs::exists(folder));
  }
}

// An extraction begun ahead is taken over by ExtractPages as it stands (its
// folder, its files, its error), on either road; a second begin does nothing.
TEST_F(FolderModeTest, AnExtractionBegunAheadIsTakenOver) {
  for (const std::uint32_t book : {5u, 8u, 12u}) {
    for (const bool clash : {false, true}) {
      SCOPED_TRACE(std::to_string(book) + (clash ? ", one by one" : ", on every core"));
      testsupport::TempDir tmp;
      testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
      SimExe::SetSelfImage(RandomFolderBook(book, clash));
      const PlainExtraction plain(tmp.Path());

      SimExe::BeginExtractPagesWithSeed(kSeed);
      SimExe::BeginExtractPagesWithSeed(kSeed + 1);
      platform::system::WideString variable;
      std::string error;
      try {
        SimExe::ExtractPagesWithSeed(variable, kSeed + 2);
      } catch (const std::exception& e) {
        error = e.what();
      }
      const std::string folder = platform::system::WideToPath(variable);
      EXPECT_EQ(folder, foldertest::HandedOut(tmp.Path() / DrawnNames(kSeed, 1)[0]));
      EXPECT_EQ(ReadTree(folder), ReadTree(plain.folder));
      EXPECT_EQ(error.empty(), plain.error.empty()) << error;
      // Only the plain folder and the one begun.
      EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 2);
      // Taken over, it is gone: nothing is left to abandon.
      SimExe::AbandonBegunExtraction();
      EXPECT_TRUE(fs::exists(folder));
    }
  }
}

// Never taken over, it is stopped and its folder removed; a later
// extraction starts afresh.
TEST_F(FolderModeTest, AnExtractionBegunAheadAndNeverTakenOverLeavesNothing) {
  for (const bool clash : {false, true}) {
    SCOPED_TRACE(clash ? "one by one" : "on every core");
    testsupport::TempDir tmp;
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
    SimExe::SetSelfImage(RandomFolderBook(5, clash));
    SimExe::BeginExtractPagesWithSeed(kSeed);
    EXPECT_TRUE(fs::exists(tmp.Path() / DrawnNames(kSeed, 1)[0]));
    SimExe::AbandonBegunExtraction();
    EXPECT_TRUE(fs::is_empty(tmp.Path()));

    platform::system::WideString variable;
    try {
      SimExe::ExtractPagesWithSeed(variable, kSeed + 1);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(platform::system::WideToPath(variable), foldertest::HandedOut(tmp.Path() / DrawnNames(kSeed + 1, 1)[0]));
  }
}

// A folder that cannot be made when the extraction is begun is reported by
// ExtractPages, with the same error as without the begin.
TEST_F(FolderModeTest, AFolderThatCannotBeMadeAheadIsReportedWhenTakenOver) {
  testsupport::TempDir tmp;
  testsupport::ScopedEnv env(testsupport::kTempFolderVariable, (tmp.Path() / "missing").string());
  SimExe::SetSelfImage(Book({{"A.HTM", "a"}}));
  std::string plainError;
  platform::system::WideString variable;
  try {
    SimExe::ExtractPagesWithSeed(variable, kSeed);
  } catch (const std::exception& e) {
    plainError = e.what();
  }
  ASSERT_FALSE(plainError.empty());

  SimExe::BeginExtractPagesWithSeed(kSeed);
  try {
    SimExe::ExtractPagesWithSeed(variable, kSeed);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(e.what(), plainError);
  }
  EXPECT_TRUE(variable.empty());
  EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

TEST_F(FolderModeTest, NamesLeadingOutOfTheFolderAreNotWritten) {
  // Names that climb out, and names that are absolute. The absolute ones
  // name a place inside the test's own folder (root, its drive, a drive-
  // relative name on that drive), so that a name wrongly followed still
  // writes where the test can see it and nowhere else.
  using Form = std::function<std::string(const fs::path& root)>;
  const auto fixed = [](std::string name) { return Form([name](const fs::path&) { return name; }); };
  const auto backslashed = [](std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
  };
  const auto drive = [](const fs::path& root) {
    const std::string name = root.root_name().string();
    return name.empty() ? std::string("C:") : name;
  };
  const std::vector<Form> forms = {
      fixed("../OUT.HTM"),
      fixed("..\\OUT.HTM"),
      fixed("../../OUT.HTM"),
      fixed("IMG/../../OUT.HTM"),
      fixed("IMG\\..\\..\\OUT.HTM"),
      [](const fs::path& root) { return (root / "ABS" / "OUT.HTM").relative_path().generic_string().insert(0, "/"); },
      [&](const fs::path& root) {
        return backslashed((root / "ABS" / "OUT.HTM").relative_path().generic_string().insert(0, "/"));
      },
      [&](const fs::path& root) { return drive(root) + "OUT.HTM"; },
      [&](const fs::path& root) {
        return drive(root) + backslashed((root / "OUT.HTM").relative_path().generic_string().insert(0, "/"));
      },
      [&](const fs::path& root) { return drive(root) + (root / "OUT.HTM").relative_path().generic_string().insert(0, "/"); },
      fixed("IMG/.."),
      fixed(".."),
  };
  for (const Form& form : forms) {
    testsupport::TempDir root;
    const std::string name = form(root.Path());
    SCOPED_TRACE(name);
    // Two levels between the root and the temporary path, so that a name
    // that climbs out still lands where the test can see it.
    const fs::path tempPath = root.Path() / "t1" / "t2";
    fs::create_directories(tempPath);
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tempPath.string());
    SimExe::SetSelfImage(Book({{"FIRST.HTM", "1"}, {name, "escaped"}, {"LAST.HTM", "2"}}));

    const std::string folder = Extract();
    const std::string inside = "t1/t2/" + DrawnNames(kSeed, 1)[0];
    EXPECT_EQ(ReadTree(root.Path()), (Tree{{"t1/", ""},
                                           {"t1/t2/", ""},
                                           {inside + "/", ""},
                                           {inside + "/FIRST.HTM", "1"},
                                           {inside + "/LAST.HTM", "2"}}));
  }
}

TEST_F(FolderModeTest, TheNameComesFromTheGeneratorsFirstDraws) {
  const std::vector<std::uint32_t> seeds = {0, 1, 999, kSeed, 86399999, 0xFFFFFFFFu};
  for (const std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    SimExe::SetSelfImage(Book({{"P.HTM", "p"}}));
    const std::string folder = Extract(seed);
    EXPECT_EQ(folder, FolderFor(DrawnNames(seed, 1)[0]));
    EXPECT_TRUE(fs::is_regular_file(folder + "P.HTM"));
  }
}

TEST_F(FolderModeTest, TheClockSeedsTheGenerator) {
  SimExe::SetSelfImage(Book({{"P.HTM", "p"}}));
  const std::uint32_t before = platform::system::MsSinceMidnight(platform::system::UtcTimeOfDay());
  platform::system::WideString variable;
  SimExe::ExtractPages(variable);
  const std::uint32_t after = platform::system::MsSinceMidnight(platform::system::UtcTimeOfDay());
  if (after < before) GTEST_SKIP() << "the day turned during the call";

  bool matched = false;
  for (std::uint32_t seed = before; seed <= after && !matched; ++seed)
    matched = platform::system::WideToPath(variable) == FolderFor(DrawnNames(seed, 1)[0]);
  EXPECT_TRUE(matched) << platform::system::WideToPath(variable);
}

enum class Occupant { Folder, File, DanglingLink, LinkToFolder };

TEST_F(FolderModeTest, ANameAlreadyTakenIsLeftAloneAndTheNextDrawIsUsed) {
  const std::vector<std::pair<const char*, Occupant>> cases = {
      {"a folder", Occupant::Folder},
      {"a file", Occupant::File},
      {"a dangling link", Occupant::DanglingLink},
      {"a link to a folder", Occupant::LinkToFolder},
  };
  for (const auto& [label, occupant] : cases) {
    SCOPED_TRACE(label);
    const bool link = occupant == Occupant::DanglingLink || occupant == Occupant::LinkToFolder;
    if (link && !testsupport::CanMakeSymlinks()) continue;
    testsupport::TempDir tmp;
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
    testsupport::TempDir elsewhere;
    const std::vector<std::string> names = DrawnNames(kSeed, 2);
    const fs::path taken = tmp.Path() / names[0];
    switch (occupant) {
      case Occupant::Folder:
        testsupport::WriteFile(taken / "theirs.txt", "theirs");
        break;
      case Occupant::File:
        testsupport::WriteFile(taken, "theirs");
        break;
      case Occupant::DanglingLink:
        fs::create_symlink(elsewhere.Path() / "missing", taken);
        break;
      case Occupant::LinkToFolder:
        fs::create_symlink(elsewhere.Path(), taken);
        break;
    }
    const Tree takenBefore = ReadTree(tmp.Path());
    SimExe::SetSelfImage(Book({{"P.HTM", "p"}, {"D/Q.HTM", "q"}}));

    const std::string folder = Extract();
    EXPECT_EQ(folder, foldertest::HandedOut(tmp.Path() / names[1]));
    EXPECT_EQ(ReadTree(folder), (Tree{{"P.HTM", "p"}, {"D/", ""}, {"D/Q.HTM", "q"}}));
    EXPECT_TRUE(ReadTree(elsewhere.Path()).empty());
    Tree afterwards = ReadTree(tmp.Path());
    std::erase_if(afterwards, [&](const auto& item) { return item.first.rfind(names[1], 0) == 0; });
    EXPECT_EQ(afterwards, takenBefore);
  }
  if (!testsupport::CanMakeSymlinks()) GTEST_SKIP() << "the rows with links: " << testsupport::kNoSymlinksReason;
}

TEST_F(FolderModeTest, ATemporaryFolderWithANonAsciiNameHoldsThePages) {
  // "Jürgen" in UTF-8, as a user name often stands in the temporary path.
  const fs::path user = m_tmp.Path() / fs::path(u8"J\u00FCrgen");
  fs::create_directory(user);
  testsupport::ScopedEnv env(testsupport::kTempFolderVariable, platform::system::Utf8FromPath(user));
  SimExe::SetSelfImage(Book({{"P.HTM", "p"}, {"D/Q.HTM", "q"}}));
  platform::system::WideString variable;
  SimExe::ExtractPagesWithSeed(variable, kSeed);
  EXPECT_NE(variable.find(u"/J\u00FCrgen/TMP"), std::u16string::npos);
  EXPECT_EQ(ReadTree(user / DrawnNames(kSeed, 1)[0]), (Tree{{"P.HTM", "p"}, {"D/", ""}, {"D/Q.HTM", "q"}}));
  std::string folder = platform::system::WideToPath(variable);
  ASSERT_TRUE(foldertest::IsRunFolderIn(folder, user));
  folder.pop_back();
  EXPECT_TRUE(SimExe::DeleteFolder(folder));
  EXPECT_TRUE(fs::is_empty(user));
}

TEST_F(FolderModeTest, TheNumberOfDrawsIsBounded) {
  const std::vector<std::string> names = DrawnNames(kSeed, SimExe::kFolderNameAttempts);
  for (std::size_t i = 0; i + 1 < names.size(); ++i) fs::create_directory(m_tmp.Path() / names[i]);
  SimExe::SetSelfImage(Book({{"P.HTM", "p"}}));

  // The last draw allowed is still tried.
  EXPECT_EQ(Extract(), FolderFor(names.back()));

  platform::system::WideString variable = u"stale";
  try {
    SimExe::ExtractPagesWithSeed(variable, kSeed);
    ADD_FAILURE() << "no error once every draw is taken";
  } catch (const platform::system::Exception& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create a temporary folder in " + foldertest::InMessage(m_tmp.Path()) +
                  ": every name drawn is taken");
  }
  // No folder of ours, so nothing for the caller to remove.
  EXPECT_TRUE(variable.empty());
}

TEST_F(FolderModeTest, AFolderThatCannotBeMadeIsReported) {
  const std::string missing = m_tmp / "missing";
  testsupport::ScopedEnv env(testsupport::kTempFolderVariable, missing);
  SimExe::SetSelfImage(Book({{"P.HTM", "p"}}));
  platform::system::WideString variable = u"stale";
  try {
    SimExe::ExtractPagesWithSeed(variable, kSeed);
    ADD_FAILURE() << "no error for a missing temporary folder";
  } catch (const platform::system::Exception& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create folder " + foldertest::InMessage(missing) + DrawnNames(kSeed, 1)[0]);
  }
  EXPECT_TRUE(variable.empty());
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(FolderModeTest, TheFolderIsReadableByTheUserAlone) {
#if defined(_WIN32)
  GTEST_SKIP() << "on Windows the folder's access list makes it private; the platform suite checks it";
#else
  const std::vector<mode_t> umasks = {022, 0, 077, 0700};
  for (const mode_t mask : umasks) {
    SCOPED_TRACE(mask);
    testsupport::TempDir tmp;
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
    SimExe::SetSelfImage(Book({{"P.HTM", "p"}}));
    const mode_t old = ::umask(mask);
    std::string folder;
    EXPECT_NO_THROW(folder = Extract());
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(folder + "P.HTM"));
  }
#endif
}

TEST_F(FolderModeTest, DeleteFolderRemovesTheWholeFolderOnce) {
  SimExe::SetSelfImage(Book({{"A.HTM", "a"}, {"IMG/X/Y.GIF", "y"}}));
  std::string folder = Extract();
  ASSERT_TRUE(foldertest::IsRunFolderIn(folder, m_tmp.Path()));
  folder.pop_back();
  EXPECT_TRUE(SimExe::DeleteFolder(folder));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(SimExe::DeleteFolder(folder));
  // The temporary folder around it is untouched.
  EXPECT_TRUE(fs::is_directory(m_tmp.Path()));
}

TEST_F(FolderModeTest, MakeEntryFoldersCreatesEveryLevelOutermostFirst) {
  struct Case {
    const char* name;
    Tree expected;
  };
  const std::vector<Case> cases = {
      {"PAGE.HTM", {}},
      {"A/B/C/D.GIF", {{"A/", ""}, {"A/B/", ""}, {"A/B/C/", ""}}},
      {"A\\B\\D.GIF", {{"A/", ""}, {"A/B/", ""}}},
      {"A/B\\D.GIF", {{"A/", ""}, {"A/B/", ""}}},
      // A level with a drive-like part is an ordinary name on this system.
      {"A/C:D.GIF", {{"A/", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir folder;
    SimExe::MakeEntryFolders(c.name, folder.Path().string() + "/");
    EXPECT_EQ(ReadTree(folder.Path()), c.expected);
  }
}

TEST_F(FolderModeTest, MakeEntryFoldersPassesOverALevelItCannotMake) {
  // A file where a level should be: that level and those inside it cannot
  // exist, and nothing is reported.
  testsupport::WriteFile(m_tmp.Path() / "A", "file");
  EXPECT_NO_THROW(SimExe::MakeEntryFolders("A/B/C.GIF", m_tmp.Path().string() + "/"));
  EXPECT_EQ(ReadTree(m_tmp.Path()), (Tree{{"A", "file"}}));
}

TEST_F(FolderModeTest, ExtractEntryWritesOnlyContent) {
  SimExe::SetSelfImage(Book({{"FULL.HTM", "full"}, {"EMPTY.HTM", ""}}));
  SimExe::ExtractEntry("full.htm", m_tmp / "full");
  SimExe::ExtractEntry("EMPTY.HTM", m_tmp / "empty");
  SimExe::ExtractEntry("ABSENT.HTM", m_tmp / "absent");
  EXPECT_EQ(ReadTree(m_tmp.Path()), (Tree{{"full", "full"}}));
}

}  // namespace
