/*
 * Checks that saved bytes come back unchanged, that a second save replaces the first one whole,
 * and that failed calls raise the right error with the path in its text. kWriters puts the two
 * saving functions behind one signature, so the same steps run on both, and SCOPED_TRACE adds the
 * writer's name to a failure. In the first two tests each writer gets a fresh TempDir, so files
 * left by one cannot affect the other.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/system/Exception.h"
#include "platform/system/FileBytes.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::system;

// Both ways of writing a file give the same files and the same errors; the
// new-file way falls back on the other wherever its own way cannot go.
struct Writer {
  const char* name;
  std::function<void(const std::string&, std::string_view)> save;
};
// Both functions can also be called with a FileKind, so the lambdas fix the two-argument call.
const Writer kWriters[] = {
    {"SaveBytesToFile",
     [](const std::string& path, std::string_view bytes) { SaveBytesToFile(path, bytes); }},
    {"SaveBytesToNewFile",
     [](const std::string& path, std::string_view bytes) { SaveBytesToNewFile(path, bytes); }},
};

TEST(FileBytes, WritesAndReadsBackEveryByte) {
  std::string bytes;
  // 7 and 256 share no factor, so the low byte of i * 7 takes all 256 values in turn, zero and
  // line ends among them.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    testsupport::TempDir dir;
    writer.save(dir / "a.bin", bytes);
    EXPECT_EQ(LoadBytesFromFile(dir / "a.bin"), bytes);
    EXPECT_EQ(testsupport::ReadFile(dir / "a.bin"), bytes);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  }
}

TEST(FileBytes, ReplacingShortensAndEmptyBytesLeaveAnEmptyFile) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    testsupport::TempDir dir;
    writer.save(dir / "a", "a long first content");
    // Five bytes over twenty: a writer that did not cut the file would leave the old tail behind
    // "short".
    writer.save(dir / "a", "short");
    EXPECT_EQ(testsupport::ReadFile(dir / "a"), "short");
    writer.save(dir / "a", "");
    EXPECT_TRUE(fs::exists(dir / "a"));
    EXPECT_EQ(fs::file_size(dir / "a"), 0u);
    writer.save(dir / "b", "");
    EXPECT_TRUE(fs::exists(dir / "b"));
    EXPECT_EQ(fs::file_size(dir / "b"), 0u);
  }
}

TEST(FileBytes, FailuresRaiseTheFileErrorsWithThePath) {
  testsupport::TempDir dir;
  fs::create_directory(dir / "folder");
  struct Case {
    const char* what;
    std::string path;
    bool write;
    std::string message;
  };
  const Case cases[] = {
      {"write into a missing folder", dir / "missing/a", true, "Cannot create file " + (dir / "missing/a")},
      {"write over a folder", dir / "folder", true, "Cannot create file " + (dir / "folder")},
      {"write to no path", "", true, "Cannot create file "},
      {"read a missing file", dir / "missing", false, "Cannot open file " + (dir / "missing")},
      {"read a folder", dir / "folder", false, "Cannot open file " + (dir / "folder")},
      {"read no path", "", false, "Cannot open file "},
  };
  // The read rows do not use the writer and simply run twice.
  for (const auto& c : cases) {
    for (const Writer& writer : kWriters) {
      SCOPED_TRACE(writer.name);
      try {
        if (c.write)
          writer.save(c.path, "x");
        else
          LoadBytesFromFile(c.path);
        // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining rows still run.
        ADD_FAILURE() << c.what << ": no error";
      } catch (const EFCreateError& e) {
        // The type caught must fit the row: a read that raised the create error would fail here.
        EXPECT_TRUE(c.write) << c.what;
        EXPECT_EQ(e.what(), c.message) << c.what;
        EXPECT_STREQ(e.ClassName(), "EFCreateError");
      } catch (const EFOpenError& e) {
        EXPECT_FALSE(c.write) << c.what;
        EXPECT_EQ(e.what(), c.message) << c.what;
        EXPECT_STREQ(e.ClassName(), "EFOpenError");
      }
    }
  }
}
