#pragma once

#include <string>
#include <vector>

#include "platform/com/InterfacedObject.h"
#include "platform/urlmon/Protocol.h"

namespace protocoltest {

using platform::com::DWORD;
using platform::com::HRESULT;
using platform::com::ULONG;

// Program bytes in front of the archive, holding the opening marker text
// once as the reader's own file does.
std::string ProgramBytes();

// A small PNG: 20 by 20 pixels of one colour.
std::string SolidPng(unsigned char red, unsigned char green, unsigned char blue);

// Incompressible bytes of the given length.
std::string Noise(std::size_t length, unsigned seed);

// A sink that records what the handler reports and, when asked, reads the
// whole body from inside the data report as a browser may.
class TRecordingSink final : public platform::com::TInterfacedObject<platform::urlmon::IInternetProtocolSink> {
 public:
  struct DataReport {
    DWORD flags;
    ULONG progress;
    ULONG progressMax;
    bool operator==(const DataReport&) const = default;
  };
  struct ResultReport {
    HRESULT result;
    DWORD error;
    bool hadText;
    bool operator==(const ResultReport&) const = default;
  };

  HRESULT QB_STDCALL Switch(platform::urlmon::PROTOCOLDATA*) override;
  HRESULT QB_STDCALL ReportProgress(ULONG, const char16_t*) override;
  HRESULT QB_STDCALL ReportData(DWORD flags, ULONG progress, ULONG progressMax) override;
  HRESULT QB_STDCALL ReportResult(HRESULT result, DWORD error, const char16_t* resultText) override;

  // Set before Start: the handler to read from inside ReportData.
  platform::urlmon::IInternetProtocol* readInsideReport = nullptr;
  std::string bodyReadInsideReport;
  bool resultBeforeData = false;

  std::vector<DataReport> dataReports;
  std::vector<ResultReport> resultReports;
  int otherCalls = 0;
};

}  // namespace protocoltest
