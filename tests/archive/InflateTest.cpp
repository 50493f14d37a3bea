#include "archive/Inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"

namespace {

// What zlib alone makes of the data: the bytes, or "error: " and its text.
std::string PlainZlib(const std::string& data) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return "error: init";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[4096];
  int result;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - stream.avail_out);
    if (result == Z_NEED_DICT) result = Z_STREAM_ERROR;
  } while (result == Z_OK);
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return std::string("error: ") + zError(result);
  return out;
}

template <typename Decoder>
std::string Outcome(Decoder decode, const std::string& data) {
  try {
    return decode(data);
  } catch (const SimExe::EZDecompressionError& error) {
    return std::string("error: ") + error.what();
  }
}

std::string WithWindowBits(std::string stream, int cinfo) {
  stream[0] = static_cast<char>((cinfo << 4) | 8);
  const unsigned cmf = static_cast<unsigned char>(stream[0]);
  const unsigned top = static_cast<unsigned char>(stream[1]) & 0xE0;
  const unsigned rest = ((cmf << 8) | top) % 31;
  const unsigned flg = top + (rest == 0 ? 0 : 31 - rest);
  stream[1] = static_cast<char>(flg);
  return stream;
}

std::string HtmlLike(std::mt19937& random, std::size_t length) {
  static const char* const kWords[] = {"<p>", "</p>", "the ", "book ", "page ", "<a href=\"x.htm\">", "</a>",
                                       "\n",  "of ",  "reader ", "Quill ", "1999 ", "<b>", "</b>"};
  std::string text;
  while (text.size() < length) text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
  return text;
}

TEST(InflateTest, KnownStreams) {
  std::mt19937 random(7);
  const std::string text = HtmlLike(random, 100000);
  const std::string stream = archive::Compress(text);
  const struct {
    const char* label;
    std::string data;
  } cases[] = {
      {"default stream", stream},
      {"trailing bytes", stream + "after the end"},
      {"empty input", ""},
      {"header only", stream.substr(0, 2)},
      {"truncated in the middle", stream.substr(0, stream.size() / 2)},
      {"check value missing", stream.substr(0, stream.size() - 4)},
      {"declared window too small for the distances", WithWindowBits(stream, 0)},
      {"declared window of 16 KiB", WithWindowBits(archive::Compress(text.substr(0, 200)), 6)},
      {"stored blocks", archive::Compress(text, 0)},
      {"empty content", archive::Compress("")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Outcome(SimExe::Inflate, c.data), PlainZlib(c.data)) << c.label;
    EXPECT_EQ(Outcome(SimExe::ZlibInflate, c.data), PlainZlib(c.data)) << c.label;
  }
  EXPECT_EQ(SimExe::Inflate(stream), text);
}

// Damaged streams of every kind: whatever zlib says, the fast path must say
// the same, byte for byte or message for message.
TEST(InflateTest, AgreesWithZlibOnDamagedStreams) {
  std::mt19937 random(12345);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  int failures = 0;
  constexpr int kRounds = 20000;
  for (int round = 0; round < kRounds; ++round) {
    const std::string content = HtmlLike(random, random() % 3000);
    std::string data = archive::Compress(content, static_cast<int>(random() % 10), strategies[random() % 5]);
    switch (random() % 5) {
      case 0: data[random() % data.size()] ^= static_cast<char>(1 << (random() % 8)); break;
      case 1: data.resize(random() % data.size()); break;
      case 2: data[2 + random() % (data.size() - 2)] = static_cast<char>(random()); break;
      case 3: data += std::string(random() % 5, static_cast<char>(random())); break;
      default: break;
    }
    const std::string expected = PlainZlib(data);
    if (expected.starts_with("error: ")) ++failures;
    ASSERT_EQ(Outcome(SimExe::Inflate, data), expected) << "round " << round;
  }
  EXPECT_GT(failures, kRounds / 4);
}

}  // namespace
