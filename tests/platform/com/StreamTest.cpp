/*
 * Checks the memory stream that CreateStreamOnHGlobal makes: reading, writing, seeking, resizing,
 * copying, cloning, ownership of the block and the interfaces it answers. NewStream gives an empty
 * stream, while the tests on given blocks build them with GlobalAllocBytes. Reads and writes share
 * one position, so bytes just written can be read back only after a Seek.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"

using namespace platform::com;

namespace {

// A null block makes the stream allocate its own, and true lets that block go with the last
// reference. The helpers use EXPECT because a failing ASSERT returns without a value, which does
// not compile in a function that returns one.
ComPtr<IStream> NewStream() {
  ComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, true, &stream), S_OK);
  return stream;
}

// Reads at most count bytes and cuts the result to the number reported. A short read still returns
// S_OK, so the end of the stream shows only in the length.
std::string ReadAll(IStream* stream, ULONG count) {
  std::string bytes(count, '\0');
  ULONG read = 0;
  EXPECT_EQ(stream->Read(bytes.data(), count, &read), S_OK);
  bytes.resize(read);
  return bytes;
}

std::uint64_t SizeOf(IStream* stream) {
  STATSTG stat;
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  return stat.cbSize;
}

TEST(MemoryStream, WriteSeekReadAndStat) {
  ComPtr<IStream> stream = NewStream();
  EXPECT_EQ(SizeOf(stream.Get()), 0u);
  ULONG written = 0;
  ASSERT_EQ(stream->Write("hello world", 11, &written), S_OK);
  EXPECT_EQ(written, 11u);
  EXPECT_EQ(SizeOf(stream.Get()), 11u);
  // At the end, nothing more to read.
  EXPECT_EQ(ReadAll(stream.Get(), 4), "");
  // The write left the position at 11, so the stream is rewound before the bytes can be read.
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadAll(stream.Get(), 5), "hello");
  EXPECT_EQ(ReadAll(stream.Get(), 100), " world");
}

struct SeekCase {
  const char* name;
  std::int64_t move;
  DWORD origin;
  HRESULT result;
  std::uint64_t position;  // where the stream stands afterwards
};

void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.name; }

class MemoryStreamSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(MemoryStreamSeek, MovesFromItsOrigin) {
  const SeekCase& c = GetParam();
  ComPtr<IStream> stream = NewStream();
  ASSERT_EQ(stream->Write("0123456789", 10, nullptr), S_OK);
  ASSERT_EQ(stream->Seek(4, STREAM_SEEK_SET, nullptr), S_OK);
  // No case ends at 999, so a Seek that succeeds without filling in the new position fails the
  // check below.
  std::uint64_t reported = 999;
  EXPECT_EQ(stream->Seek(c.move, c.origin, &reported), c.result);
  if (c.result == S_OK) {
    EXPECT_EQ(reported, c.position);
  }
  std::uint64_t now = 0;
  // Moving by 0 from the current place reads the position without changing it. This runs after
  // refused moves too, which must leave the stream at 4.
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &now), S_OK);
  EXPECT_EQ(now, c.position);
}

// Each case starts at position 4 of 10 bytes. Forward gives 4 + 3 = 7, FromEnd 10 - 1 = 9, and
// PastEnd 15, which is allowed. BeforeStart would give -1 and is refused, while Back lands exactly
// on 0. BeyondFourGiB would come out as 5 if the position were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryStreamSeek,
    ::testing::Values(SeekCase{"Set", 2, STREAM_SEEK_SET, S_OK, 2}, SeekCase{"Forward", 3, STREAM_SEEK_CUR, S_OK, 7},
                      SeekCase{"Back", -4, STREAM_SEEK_CUR, S_OK, 0}, SeekCase{"FromEnd", -1, STREAM_SEEK_END, S_OK, 9},
                      SeekCase{"PastEnd", 5, STREAM_SEEK_END, S_OK, 15},
                      SeekCase{"BeyondFourGiB", 0x100000005LL, STREAM_SEEK_SET, S_OK, 0x100000005ULL},
                      SeekCase{"BeforeStart", -5, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 4},
                      SeekCase{"NegativeSet", -1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 4},
                      SeekCase{"UnknownOrigin", 0, 7, STG_E_INVALIDFUNCTION, 4}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  ComPtr<IStream> stream = NewStream();
  ASSERT_EQ(stream->Write("ab", 2, nullptr), S_OK);
  // This stands at 4, two past the end. The one-byte write then makes the size 5, with offsets 2
  // and 3 as the gap.
  ASSERT_EQ(stream->Seek(2, STREAM_SEEK_END, nullptr), S_OK);
  ASSERT_EQ(stream->Write("z", 1, nullptr), S_OK);
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  // The length is given because a string built from the bare literal would stop at the first zero,
  // after "ab".
  EXPECT_EQ(ReadAll(stream.Get(), 10), std::string("ab\0\0z", 5));
}

TEST(MemoryStream, SetSizeCutsAndExtendsWithoutMoving) {
  ComPtr<IStream> stream = NewStream();
  ASSERT_EQ(stream->Write("abcdef", 6, nullptr), S_OK);
  ASSERT_EQ(stream->SetSize(3), S_OK);
  EXPECT_EQ(SizeOf(stream.Get()), 3u);
  std::uint64_t position = 0;
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &position), S_OK);
  // The position stays at 6 although the stream now ends at 3.
  EXPECT_EQ(position, 6u);
  // Growing again must give zeros at offsets 3 and 4, not the "de" that was cut off.
  ASSERT_EQ(stream->SetSize(5), S_OK);
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadAll(stream.Get(), 10), std::string("abc\0\0", 5));
}

TEST(MemoryStream, MissingOutIsRefused) {
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, true, nullptr), E_POINTER);
}

TEST(MemoryStream, OwnedBlockIsReadFromTheStartAndGoesWithTheStream) {
  const std::string text(100000, 'q');
  IStream* raw = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(GlobalAllocBytes(text + "end"), true, &raw), S_OK);
  ComPtr<IStream> stream;
  // The call left one reference in raw. Attach takes it over without adding another, so the stream
  // goes when this pointer does.
  stream.Attach(raw);
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize, text.size() + 3);
  // The read asks for 100010 bytes, 7 more than the block's 100003, and stops at the end.
  EXPECT_EQ(ReadAll(stream.Get(), static_cast<ULONG>(text.size() + 10)), text + "end");
}

TEST(MemoryStream, BorrowedBlockTakesTheWritesAndStaysWithTheCaller) {
  HGLOBAL block = GlobalAllocBytes("abcdef");
  {
    ComPtr<IStream> stream;
    // With false the block stays the caller's: it is still readable after the stream is gone, and
    // the test frees it itself.
    ASSERT_EQ(CreateStreamOnHGlobal(block, false, &stream), S_OK);
    ASSERT_EQ(stream->Seek(4, STREAM_SEEK_SET, nullptr), S_OK);
    ULONG written = 0;
    // Three bytes from offset 4 end at 7, one past the 6 bytes given, so the caller's block itself
    // has to grow.
    ASSERT_EQ(stream->Write("XYZ", 3, &written), S_OK);
    EXPECT_EQ(written, 3u);
  }
  EXPECT_EQ(block->bytes, "abcdXYZ");
  GlobalFree(block);
}

TEST(MemoryStream, CopyToWritesFromThePositionIntoTheTarget) {
  ComPtr<IStream> source = NewStream();
  ASSERT_EQ(source->Write("0123456789", 10, nullptr), S_OK);
  ASSERT_EQ(source->Seek(3, STREAM_SEEK_SET, nullptr), S_OK);
  ComPtr<IStream> target = NewStream();
  ASSERT_EQ(target->Write("ab", 2, nullptr), S_OK);
  std::uint64_t read = 0, written = 0;
  // Copies "3456" from source position 3 to target position 2, behind "ab". Both positions move
  // on, so the next copy continues where this one ended.
  ASSERT_EQ(source->CopyTo(target.Get(), 4, &read, &written), S_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(written, 4u);
  // More than is left copies what is left.
  ASSERT_EQ(source->CopyTo(target.Get(), 100, &read, &written), S_OK);
  // Three bytes were skipped and four copied, so 10 - 7 = 3 are left.
  EXPECT_EQ(read, 3u);
  ASSERT_EQ(target->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadAll(target.Get(), 100), "ab3456789");
  EXPECT_EQ(source->CopyTo(nullptr, 1, &read, &written), E_POINTER);
}

TEST(MemoryStream, CloneSharesTheBytesButNotThePosition) {
  IStream* raw = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(GlobalAllocBytes("abcdef"), true, &raw), S_OK);
  ComPtr<IStream> stream;
  stream.Attach(raw);
  ASSERT_EQ(stream->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
  ComPtr<IStream> clone;
  ASSERT_EQ(stream->Clone(&clone), S_OK);
  // The clone starts where the original stood, and moves on its own.
  EXPECT_EQ(ReadAll(clone.Get(), 2), "cd");
  EXPECT_EQ(ReadAll(stream.Get(), 1), "c");
  // The clone stands at 4 after reading "cd", so "XY" replaces "ef" and the size stays 6.
  ASSERT_EQ(clone->Write("XY", 2, nullptr), S_OK);
  // The owned block stays while the clone lives.
  stream.Reset();
  ASSERT_EQ(clone->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadAll(clone.Get(), 100), "abcdXY");
}

TEST(MemoryStream, StatTellsTypeAndSizeAndNothingElse) {
  ComPtr<IStream> stream = NewStream();
  ASSERT_EQ(stream->Write("abc", 3, nullptr), S_OK);
  STATSTG stat;
  // The fields start with values that Stat must overwrite, so one it left untouched would show up.
  // The name comes back null even though STATFLAG_DEFAULT asks for it.
  stat.pwcsName = reinterpret_cast<char16_t*>(&stat);
  stat.grfMode = 77;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.cbSize, 3u);
  EXPECT_EQ(stat.grfMode, 0u);
  EXPECT_EQ(stat.clsid, GUID_NULL);
}

TEST(MemoryStream, AnswersIUnknownAndItsStreamInterfacesOnly) {
  ComPtr<IStream> stream = NewStream();
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(stream.As(unknown), S_OK);
  ComPtr<IStream> again;
  // Going to IUnknown and back must lead to the same object, which the pointer comparison below
  // confirms.
  ASSERT_EQ(unknown.As(again), S_OK);
  EXPECT_EQ(again, stream);
  ComPtr<ISequentialStream> sequential;
  EXPECT_EQ(stream.As(sequential), S_OK);
  ComPtr<ISupportErrorInfo> errorInfo;
  EXPECT_EQ(stream.As(errorInfo), E_NOINTERFACE);
}

}  // namespace
