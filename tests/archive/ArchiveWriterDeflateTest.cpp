// Compressing a stream of slices gives the very bytes of compressing the
// whole content, for every setting the writer tries: the book must not
// depend on whether an entry was large enough to be streamed.
#include "../../archive/src/ArchiveWriterDeflate.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "SliceReader.h"

namespace {

using archive::CompressStreamed;
using archive::CompressWith;
using archive::kSettingCount;
using archive::kSettings;
using archivetest::SliceReader;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string Noise(std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Marker texts where the content's pieces and slices meet: just before,
// across and just after a slice edge, overlapping ones, and one at the end.
std::string MarkedContent(std::string content) {
  for (const std::size_t at : {std::size_t{0}, kMiB - 5, kMiB - 3, kMiB - 2, kMiB + 1, 2 * kMiB - 2})
    content.replace(at, 4, at % 2 ? "!2!#" : "#1!#");
  content.replace(content.size() - 7, 7, "#1!#1!#");
  return content;
}

TEST(ArchiveWriterDeflateTest, StreamedCompressionIsThatOfTheWholeContent) {
  std::string text(3 * kMiB, 'q');
  for (std::size_t at = 0; at < text.size(); at += 4099) text[at] = static_cast<char>('a' + at % 19);
  const struct {
    const char* label;
    std::string content;
  } contents[] = {
      {"empty", ""},
      {"short", "#1!#ab"},
      {"noise of two slices exactly", Noise(2 * kMiB, 1)},
      {"marked noise", MarkedContent(Noise(2 * kMiB + 11, 2))},
      {"marked text", MarkedContent(text)},
  };
  for (const auto& c : contents) {
    for (std::size_t setting = 0; setting < kSettingCount; ++setting) {
      const std::string whole = CompressWith(c.content, kSettings[setting]);
      for (const std::size_t slice : {std::size_t{1}, std::size_t{4093}, kMiB, kMiB + 1}) {
        if (slice == 1 && c.content.size() > 100000) continue;
        SliceReader reader(c.content, slice);
        std::string streamed;
        EXPECT_TRUE(CompressStreamed(reader, kSettings[setting], [&](std::string_view piece) {
          streamed.append(piece);
          return true;
        }));
        EXPECT_TRUE(streamed == whole) << c.label << ", setting " << setting << ", slices of " << slice;
      }
    }
  }
}

TEST(ArchiveWriterDeflateTest, StreamedCompressionStopsWhenAsked) {
  const std::string content = Noise(4 * kMiB, 3);
  SliceReader reader(content, kMiB);
  int pieces = 0;
  EXPECT_FALSE(CompressStreamed(reader, kSettings[0], [&](std::string_view) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2);
}

}  // namespace
