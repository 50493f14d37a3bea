/*
 * Tests the built reader program file itself: first its raw bytes, then the same bytes as the
 * front part of a new book, which is written to disk, loaded as the self image and read back by
 * lookup, by the walk over names and by the book check.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "testsupport/TempDir.h"

namespace {

std::size_t Count(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  // Moving on by one byte counts overlapping matches too: "#1!#1!#" holds "#1!#" twice.
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

// The reader skips the first opening text in its file as its own copy, so
// the built program must hold it exactly once.
TEST(ProgramFileTest, ReaderProgramHoldsTheOpeningTextOnce) {
  const std::string program = testsupport::ReadFile(QUILLBOOK_PROGRAM_FILE);
  EXPECT_EQ(Count(program, "#1!#"), 1u);
  const std::size_t at = program.find("#1!#");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(program[at + 4], '\0');
}

TEST(ProgramFileTest, BookMadeFromTheReaderProgramReadsBack) {
  const std::string program = testsupport::ReadFile(QUILLBOOK_PROGRAM_FILE);
  archive::ArchiveWriter writer(program);
  writer.Add("index.htm", "<html>home</html>");
  writer.Add("XSE1.MOXE", "[XSE]\nTITLE=Test\n");
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "book", writer.Finish());

  SimExe::LoadSelfImageFrom(dir / "book");
  // Entries are found whatever the case of the name asked for, and the walk below gives the names
  // upper-cased.
  EXPECT_EQ(SimExe::GetEntry("INDEX.HTM"), "<html>home</html>");
  EXPECT_EQ(SimExe::GetEntry("xse1.moxe"), "[XSE]\nTITLE=Test\n");
  std::vector<std::string> names;
  SimExe::ScanEntryNames([&](const std::string& name) { names.push_back(name); });
  EXPECT_EQ(names, (std::vector<std::string>{"INDEX.HTM", "XSE1.MOXE"}));
  EXPECT_TRUE(archive::CheckBook(std::string(SimExe::SelfImage())).empty());
  // The self image is shared by the whole process, and no fixture releases it here.
  SimExe::ReleaseSelfImage();
}

}  // namespace
