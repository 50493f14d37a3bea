#include "archive/Inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#if !defined(_WIN32)
#include "testsupport/ChildMemory.h"
#endif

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

// InflateInto as a decoder for Outcome: the bytes it hands over, once; an
// error comes before anything is handed over.
std::string HandedOver(const std::string& data) {
  std::string out;
  int calls = 0;
  try {
    SimExe::InflateInto(data, [&](std::string_view bytes) {
      out.assign(bytes);
      ++calls;
    });
  } catch (...) {
    EXPECT_EQ(calls, 0);
    throw;
  }
  EXPECT_EQ(calls, 1);
  return out;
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
    EXPECT_EQ(Outcome(HandedOver, c.data), PlainZlib(c.data)) << c.label;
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
    // One draw per statement: the order in which a call's arguments are
    // evaluated is the compiler's choice, and the rounds must not depend on it.
    const std::string content = HtmlLike(random, random() % 3000);
    const int level = static_cast<int>(random() % 10);
    const int strategy = strategies[random() % 5];
    std::string data = archive::Compress(content, level, strategy);
    switch (random() % 5) {
      case 0: {
        const std::size_t at = random() % data.size();
        data[at] ^= static_cast<char>(1 << (random() % 8));
        break;
      }
      case 1: data.resize(random() % data.size()); break;
      case 2: {
        const std::size_t at = 2 + random() % (data.size() - 2);
        data[at] = static_cast<char>(random());
        break;
      }
      case 3: {
        const std::size_t count = random() % 5;
        data += std::string(count, static_cast<char>(random()));
        break;
      }
      default: break;
    }
    const std::string expected = PlainZlib(data);
    if (expected.starts_with("error: ")) ++failures;
    ASSERT_EQ(Outcome(SimExe::Inflate, data), expected) << "round " << round;
    ASSERT_EQ(Outcome(HandedOver, data), expected) << "round " << round;
  }
  EXPECT_GT(failures, kRounds / 4);
}

#if defined(_WIN32)
TEST(InflateTest, LargeEntriesNeedOneCopyAndHugeOnesAreRefused) {
  GTEST_SKIP() << "the memory of the work is measured in a forked child, and Windows has no fork";
}
#else
// A zlib stream of count zero bytes, written by hand so that a gigabyte
// needs no compressor's time: one block of fixed codes holding a literal 0
// and then copies of 258 bytes at distance 1. cinfo is the window size the
// header declares.
std::string ZerosStream(std::size_t copies, int cinfo = 7) {
  std::string out;
  unsigned bits = 0;
  int used = 0;
  const auto put = [&](unsigned value, int count, bool codeOrder) {
    // Huffman codes go out from their highest bit, other fields from their lowest.
    for (int i = 0; i < count; ++i) {
      const unsigned bit = codeOrder ? (value >> (count - 1 - i)) & 1 : (value >> i) & 1;
      bits |= bit << used;
      if (++used == 8) {
        out.push_back(static_cast<char>(bits));
        bits = 0;
        used = 0;
      }
    }
  };
  put(1, 1, false);           // the last block
  put(1, 2, false);           // fixed codes
  put(0x30, 8, true);         // literal 0
  for (std::size_t i = 0; i < copies; ++i) {
    put(0xC5, 8, true);       // length 258
    put(0, 5, true);          // distance 1
  }
  put(0, 7, true);            // end of block
  if (used > 0) out.push_back(static_cast<char>(bits));
  const std::size_t count = 1 + copies * 258;
  // Adler-32 of zeros: the first sum stays 1, the second adds 1 per byte.
  const std::uint32_t adler = (static_cast<std::uint32_t>(count % 65521) << 16) | 1;
  std::string header = WithWindowBits(std::string("\x78\x9c", 2), cinfo);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(adler >> shift));
  return header + out;
}

TEST(InflateTest, LargeEntriesNeedOneCopyAndHugeOnesAreRefused) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t large = 1 + (256 * kMiB / 258) * 258;  // a real if unusual entry
  const std::size_t huge = 1 + ((1024 + 16) * kMiB / 258) * 258;  // past the largest entry
  struct Case {
    const char* label;
    int cinfo;  // 7: the fast decoder's way; 6: zlib's alone
    std::size_t size;
  };
  const Case cases[] = {
      {"large, fast way", 7, large},
      {"large, zlib's way", 6, large},
      {"huge, fast way", 7, huge},
      {"huge, zlib's way", 6, huge},
  };
  for (const auto& c : cases) {
    const std::string stream = ZerosStream((c.size - 1) / 258, c.cinfo);
    const auto outcome = testsupport::RunInChild([&stream] {
      const std::string content = SimExe::Inflate(stream);
      const bool zeros = content.find_first_not_of('\0') == std::string::npos;
      return std::to_string(content.size()) + (zeros ? " zeros" : " other bytes");
    });
    ASSERT_TRUE(outcome.finished) << c.label;
    if (c.size == large) {
      EXPECT_EQ(outcome.answer, std::to_string(c.size) + " zeros") << c.label;
      // The content itself, not a second copy of it.
      EXPECT_LT(outcome.peakGrowthBytes, testsupport::MemoryLimit(c.size + c.size / 2)) << c.label;
    } else {
      EXPECT_EQ(outcome.answer, "exception: insufficient memory") << c.label;
      EXPECT_LT(outcome.peakGrowthBytes, testsupport::MemoryLimit(256 * kMiB)) << c.label;
    }
  }
}
#endif

}  // namespace
