/*
 * Builds small books in memory, makes each the program's self image and checks what
 * LoadBookSettings reads from the entry XSE1.MOXE. The cases cover a full entry, one cut by a zero
 * byte, a missing one and a damaged one. The image has to be set before loading.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "settings/BookSettings.h"

using settings::LoadBookSettings;

namespace {

using namespace std::string_literals;

class LoadBookSettingsFromBook : public testing::Test {
 protected:
  // The self image is shared by the whole process, so releasing it keeps one test's book from
  // reaching the next.
  void TearDown() override { SimExe::ReleaseSelfImage(); }

  static void UseBook(const archive::ArchiveWriter& writer) { SimExe::SetSelfImage(writer.Finish()); }
};

TEST_F(LoadBookSettingsFromBook, ReadsTheSettingsEntry) {
  archive::ArchiveWriter writer;
  writer.Add("index.htm", "<html><body>first page</body></html>");
  // The builder stores names in capitals; the reader asks for XSE1.MOXE.
  writer.Add("xse1.moxe",
             "[cSettings]\r\nDATA=111000001\r\nhome=index.htm\r\n"
             "[cEve]\r\nwidth=$300\r\nbookmark=1\r\n"
             "[cInfo]\r\ntitle=Book of Tests\r\n"
             "[cTool]\r\nbgColor=clbtnface\r\nBL9=Exit\r\n");
  UseBook(writer);

  const auto s = LoadBookSettings();
  EXPECT_EQ(s.DATA, "111000001");
  EXPECT_EQ(s.FeatureAt(9), '1');
  EXPECT_EQ(s.home, "index.htm");
  EXPECT_EQ(s.width, 768);
  // The entry gives no height, so the default stands even though its section is present.
  EXPECT_EQ(s.height, 480);
  EXPECT_TRUE(s.bookmark);
  EXPECT_EQ(s.title, "Book of Tests");
  EXPECT_EQ(s.bgColor, "clbtnface");
  EXPECT_EQ(s.ButtonCaption(9), "Exit");
}

TEST_F(LoadBookSettingsFromBook, ZeroByteInTheEntryLosesLaterSections) {
  archive::ArchiveWriter writer;
  // The s suffix keeps the full length of the literal. Without it the string would end at \0, and
  // the [cInfo] part would never enter the book.
  writer.Add("XSE1.MOXE", "[cSettings]\r\nDATA=1\r\n\0\r\n[cInfo]\r\ntitle=Never seen\r\n"s);
  UseBook(writer);

  const auto s = LoadBookSettings();
  EXPECT_EQ(s.DATA, "1");
  EXPECT_EQ(s.title, "Quillbook1.0");
}

TEST_F(LoadBookSettingsFromBook, AbsentEntryGivesEveryDefault) {
  archive::ArchiveWriter writer;
  writer.Add("index.htm", "<html></html>");
  writer.Add("XSE2.MOXE", "index.htm");
  UseBook(writer);

  const auto s = LoadBookSettings();
  EXPECT_EQ(s.DATA, "");
  EXPECT_FALSE(s.FeatureAt(1).has_value());
  EXPECT_EQ(s.home, "");
  EXPECT_EQ(s.title, "Quillbook1.0");
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_TRUE(s.resize);
  EXPECT_FALSE(s.max);
  EXPECT_FALSE(s.bookmark);
  EXPECT_EQ(s.SearchText(1), "Search current page:");
  EXPECT_EQ(s.SearchText(5), "Close");
}

TEST_F(LoadBookSettingsFromBook, DamagedEntryRaisesDecompressionError) {
  // RawEntry stores the bytes uncompressed, so the entry is found but cannot be inflated. That
  // raises an error, unlike a missing entry, which gives the defaults.
  SimExe::SetSelfImage(archive::RawEntry("XSE1.MOXE", "this is not a zlib stream"));
  EXPECT_THROW(LoadBookSettings(), SimExe::EZDecompressionError);
}

}  // namespace
