// The EPUB unpacking's answer as the confined child writes it: a record per
// file, and progress while a large file is written, so that a slow disk is
// never taken for a child gone silent.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EpubUnpacking.h"
#include "testsupport/TempDir.h"

namespace {

std::string Zip(const std::string& path, const std::string& name, const std::string& content) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return "zip error " + std::to_string(error);
  zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
  if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) return zip_strerror(archive);
  if (zip_close(archive) != 0) return zip_strerror(archive);
  return "";
}

// The records' kinds and texts, a file record's size after its name.
std::vector<std::string> Records(const std::string& answer) {
  std::vector<std::string> records;
  std::size_t at = 0;
  const auto number = [&answer, &at](int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(answer.at(at + i));
    at += static_cast<std::size_t>(bytes);
    return value;
  };
  while (at < answer.size()) {
    const char kind = answer[at++];
    const std::size_t length = static_cast<std::size_t>(number(4));
    std::string record(1, kind);
    record.append(answer, at, length);
    at += length;
    if (kind == pack::epub::kFileRecord) record.append(1, ' ').append(std::to_string(number(8)));
    records.push_back(record);
  }
  return records;
}

TEST(EpubUnpackingTest, AFileOfSeveralPiecesReportsProgressAfterEachButTheLast) {
  testsupport::TempDir dir;
  const std::string epub = dir / "book.epub";
  const std::string content(2 * pack::epub::kPiece + 7, 'x');
  ASSERT_EQ(Zip(epub, "big.bin", content), "");
  const std::string folder = dir / "unpacked";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string answerPath = dir / "answer";
  const int fd = open(answerPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pack::epub::UnpackEpub(epub, folder, fd), 0);
  close(fd);
  EXPECT_EQ(Records(testsupport::ReadFile(answerPath)),
            (std::vector<std::string>{"P", "P", "Fbig.bin " + std::to_string(content.size())}));
  EXPECT_EQ(testsupport::ReadFile(pack::epub::UnpackedPath(folder, 0)), content);
}

}  // namespace
