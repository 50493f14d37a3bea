/*
 * Checks how a stream in memory moves its position through writes and reads, and how Read and
 * ReadBuffer differ when too few bytes are left.
 */
#include <gtest/gtest.h>

#include "platform/system/Exception.h"
#include "platform/system/MemoryStream.h"

using platform::system::EReadError;
using platform::system::TMemoryStream;

TEST(MemoryStream, WritePastEndGrowsAndReadStopsAtEnd) {
  TMemoryStream stream;
  stream.Write("abcdef", 6);
  stream.SetPosition(4);
  // Writing three bytes at 4 replaces "ef" and adds one, so the length goes from 6 to 7.
  stream.Write("XYZ", 3);
  EXPECT_EQ(stream.Bytes(), "abcdXYZ");
  stream.SetPosition(5);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "YZ");
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
}

TEST(MemoryStream, ReadBufferShortOfBytesRaisesStreamReadError) {
  TMemoryStream stream;
  stream.Write("abc", 3);
  stream.SetPosition(0);
  char buffer[4];
  try {
    // Read would answer 3 here; ReadBuffer wants all four or raises.
    stream.ReadBuffer(buffer, 4);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}
