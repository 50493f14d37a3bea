/*
 * Builds the data the protocol tests serve and records what a handler reports while serving it.
 * The PNG is assembled from chunks with zlib, and the noise repeats for a given seed. The sink
 * appends reports to its lists in the order they arrive and can pull the body through the handler
 * during a data report.
 */
#include "BookFixture.h"

#include <zlib.h>

#include <random>


namespace protocoltest {
namespace {

void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendChunk(std::string& png, const std::string& type, const std::string& data) {
  AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length in front of them.
  const std::string typed = type + data;
  png += typed;
  AppendBigEndian(png, static_cast<std::uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string ProgramBytes() { return std::string("reader program #1!#", 19) + std::string(1, '\0') + "code"; }

std::string SolidPng(unsigned char red, unsigned char green, unsigned char blue) {
  constexpr std::uint32_t kSide = 20;
  std::string raw;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    // Each row starts with a filter byte of zero, meaning unfiltered. The raw data is 20 * (1 + 20
    // * 3) = 1220 bytes.
    raw.push_back('\0');
    for (std::uint32_t x = 0; x < kSide; ++x) {
      raw.push_back(static_cast<char>(red));
      raw.push_back(static_cast<char>(green));
      raw.push_back(static_cast<char>(blue));
    }
  }
  // Room for the worst case. compress then stores the real size in packedSize, and the string is
  // cut to it.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(packedSize);

  std::string header;
  AppendBigEndian(header, kSide);
  AppendBigEndian(header, kSide);
  // The length is given because the zero bytes would otherwise end the string early.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", "");
  return png;
}

std::string Noise(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

HRESULT QB_STDCALL TRecordingSink::Switch(platform::urlmon::PROTOCOLDATA*) {
  ++otherCalls;
  return platform::com::S_OK;
}

HRESULT QB_STDCALL TRecordingSink::ReportProgress(ULONG, const char16_t*) {
  ++otherCalls;
  return platform::com::S_OK;
}

HRESULT QB_STDCALL TRecordingSink::ReportData(DWORD flags, ULONG progress, ULONG progressMax) {
  dataReports.push_back({flags, progress, progressMax});
  // Remembers a wrong order: a result had already been reported when this data report came.
  if (!resultReports.empty()) resultBeforeData = true;
  if (readInsideReport) {
    char buffer[4096];
    // The bound stops a handler that keeps answering S_OK from hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
      ULONG read = 0;
      const HRESULT result = readInsideReport->Read(buffer, sizeof buffer, &read);
      // Appended before the result is looked at, so bytes delivered along with the final status
      // are kept.
      bodyReadInsideReport.append(buffer, read);
      if (result != platform::com::S_OK) break;
    }
  }
  return platform::com::S_OK;
}

HRESULT QB_STDCALL TRecordingSink::ReportResult(HRESULT result, DWORD error, const char16_t* resultText) {
  resultReports.push_back({result, error, resultText != nullptr});
  return platform::com::S_OK;
}

}  // namespace protocoltest
