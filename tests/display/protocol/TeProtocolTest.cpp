// The handler of one request, driven slot by slot as a browser drives it.
#include "display/eProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BookFixture.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "platform/com/ComServer.h"
#include "platform/system/CodePage.h"

namespace {

using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_NOTIMPL;
using platform::com::E_POINTER;
using platform::com::HRESULT;
using platform::com::IID;
using platform::com::S_FALSE;
using platform::com::S_OK;
using platform::com::TComServer;
using platform::com::ULONG;
using platform::urlmon::IInternetProtocol;
using platform::urlmon::INET_E_USE_DEFAULT_PROTOCOLHANDLER;
using protocoltest::TRecordingSink;

// A page of 1234 bytes, so that 100-byte pieces end with a short one.
std::string IndexPage() {
  // The opening tags take 44 bytes, and the loop fills up to 1220, which leaves 14 for the closing
  // tags added below.
  std::string page = "<html><head><title>Home</title></head><body>";
  while (page.size() < 1234 - 14) page += "x";
  return page + "</body></html>";
}

const std::string kSpacedPage = "<p>a page with a blank in its name</p>";
// This and the next body differ so that a test can tell which of the two entries, a%2Fb.htm or
// a/b.htm, was served. A handler that decoded the escaped slash would answer with the other text.
const std::string kEscapedSlashPage = "stored under the escape itself";
const std::string kSlashPage = "stored under a real slash";
const std::string kSettings = "[Settings]\r\nTITLE=Book\r\n";
const std::string kHostInPathPage = "a folder named like the host";
// "schön.htm" holds the byte 0xB6, " lead.htm" a leading blank: both are
// stored escaped.
const std::string kEscapedNamePage = "stored under an escaped name";
const std::string kLeadingBlankPage = "a name that begins with a blank";
// Stands behind A.HTM. A URL ending in %41.HTM would reach this text if the handler decoded every
// escape, since %41 is the letter A; the table of served URLs expects an empty body there.
const std::string kLetterA = "the page named A";

// The length 3 is given explicitly because the tail starts and ends with a zero byte, and a plain
// C string would stop at the first one. The body thus ends in 00 FF 00, so code that treats bodies
// as text loses bytes and fails the comparison.
std::string Picture() { return protocoltest::SolidPng(255, 0, 0) + std::string("\0\xff\0", 3); }

// Names are added exactly as the archive is to hold them, so the escapes here are part of the
// stored names. The tests ask for the same entries in other spellings and letter cases.
std::string MakeBook() {
  archive::ArchiveWriter writer(protocoltest::ProgramBytes());
  writer.Add("index.html", IndexPage());
  writer.Add("my page.htm", kSpacedPage);
  writer.Add("a%2Fb.htm", kEscapedSlashPage);
  writer.Add("a/b.htm", kSlashPage);
  writer.Add("A.HTM", kLetterA);
  writer.Add("pics/a.png", Picture());
  writer.Add("quillbook/page.htm", kHostInPathPage);
  writer.Add("sch%C3%B6n.htm", kEscapedNamePage);
  writer.Add("%20lead.htm", kLeadingBlankPage);
  writer.Add("XSE1.MOXE", kSettings);
  return writer.Finish();
}

// Goes through the class factory with no outer object, so the handler stands alone and is not part
// of an aggregate. The factory is released on return, and the handler must live on without it.
// EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
ComPtr<IInternetProtocol> NewHandler() {
  ComPtr<platform::com::TComObjectFactory> factory = eProtocol::MakeHandlerFactory();
  ComPtr<IInternetProtocol> handler;
  EXPECT_EQ(factory->CreateInstance(nullptr, IInternetProtocol::kIid, handler.ReleaseAndGetVoidAddress()), S_OK);
  return handler;
}

// Reads in pieces of `piece` bytes until the handler says the end has come;
// every piece before the last must answer S_OK.
std::string ReadAll(IInternetProtocol& handler, ULONG piece, std::size_t expectedSize) {
  // The end must be told together with the last bytes, not by an extra empty read. With 1234 bytes
  // and pieces of 100, twelve reads answer S_OK and the thirteenth gives 34 bytes with S_FALSE; an
  // empty body must answer S_FALSE at once.
  std::string body;
  std::vector<char> buffer(piece);
  // Bounds the loop so that a handler which never reports the end fails the test instead of
  // hanging it. For 1234 bytes in pieces of 100 this allows 14 rounds, one more than needed; for
  // an empty body it allows two.
  for (std::size_t round = 0; round <= expectedSize / piece + 1; ++round) {
    // Starts above the piece size the tests use, so a handler that leaves the count unset is
    // caught by the check after the call.
    ULONG read = 12345;
    const HRESULT result = handler.Read(buffer.data(), piece, &read);
    EXPECT_LE(read, piece);
    body.append(buffer.data(), read);
    if (result == S_FALSE) {
      EXPECT_EQ(body.size(), expectedSize) << "S_FALSE before the end";
      return body;
    }
    EXPECT_EQ(result, S_OK);
    EXPECT_LT(body.size(), expectedSize) << "S_OK although everything was delivered";
  }
  ADD_FAILURE() << "no S_FALSE after " << body.size() << " bytes";
  return body;
}

class TeProtocolTest : public testing::Test {
 protected:
  // The self image and the serving switch are global to the program, so each test sets both anew.
  // The switch matters because one test turns it off and TearDown does not turn it back on.
  void SetUp() override {
    SimExe::SetSelfImage(MakeBook());
    eProtocol::SetServingSwitch(true);
  }
  // gtest runs this even when an ASSERT has ended the test body early, so the global image and the
  // book namespace do not leak into the next test.
  void TearDown() override {
    eProtocol::ReleaseBookNamespace();
    SimExe::ReleaseSelfImage();
  }
};

// An empty body does not mean a refusal: the URL is still expected to be answered with S_OK and a
// report of zero bytes. Refused URLs have a test of their own.
struct ServedCase {
  const char* what;
  std::u16string url;
  std::string body;
};

TEST_F(TeProtocolTest, AnswersEveryUrlUnderThePrefixWithTheEntryItNames) {
  // The cases with %25 show that one round of decoding is undone: sch%25C3%25B6n.htm becomes the
  // stored name sch%C3%B6n.htm and is found. In the same way %2541.HTM becomes %41.HTM, which is
  // not stored, and it must not be decoded again to A.HTM.
  const ServedCase cases[] = {
      {"an existing page", u"http://quillbook/index.html", IndexPage()},
      {"letter case of the name does not matter", u"http://quillbook/Index.HTML", IndexPage()},
      {"scheme in capitals", u"HTTP://quillbook/index.html", IndexPage()},
      {"a picture in a sub-folder", u"http://quillbook/pics/a.png", Picture()},
      {"%20 is a blank", u"http://quillbook/my%20page.htm", kSpacedPage},
      {"an escaped slash stays escaped", u"http://quillbook/a%2Fb.htm", kEscapedSlashPage},
      {"no other escape is decoded", u"http://quillbook/%41.HTM", ""},
      {"a query part stays in the name", u"http://quillbook/index.html?page=2", ""},
      {"the bare prefix", u"http://quillbook/", ""},
      {"an entry the archive lacks", u"http://quillbook/missing.htm", ""},
      {"an internal entry", u"http://quillbook/XSE1.MOXE", kSettings},
      {"the host text again in the path", u"http://quillbook/quillbook/page.htm", kHostInPathPage},
      {"the host in capitals is not found in the URL", u"http://QUILLBOOK/index.html", ""},
      // In UTF-8, "ö" holds the byte 0xB6: the builder stores names in
      // UTF-8 on every system.
      {"an escaped name asked for by the author's name", u"http://quillbook/sch\u00f6n.htm", kEscapedNamePage},
      {"an escaped name asked for as stored", u"http://quillbook/SCH%C3%B6N.HTM", kEscapedNamePage},
      {"an escaped name as a browser spells the stored one", u"http://quillbook/sch%25C3%25B6n.htm", kEscapedNamePage},
      {"a leading blank asked for", u"http://quillbook/%20lead.htm", kLeadingBlankPage},
      {"an escape of a name that needs none is not decoded", u"http://quillbook/%2541.HTM", ""},
  };
  for (const ServedCase& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IInternetProtocol> handler = NewHandler();
    ComPtr<TRecordingSink> sink(new TRecordingSink);
    // The bind information is null throughout these tests, so Start must be able to serve a book
    // URL without asking for it.
    ASSERT_EQ(handler->Start(c.url.c_str(), sink.Get(), nullptr, 0, 0), S_OK);

    const auto size = static_cast<ULONG>(c.body.size());
    // 13 is 1 + 4 + 8, urlmon's flags for first notification, last notification and data fully
    // available. Progress equals its maximum because the whole body is announced in a single
    // report, even when its size is 0.
    EXPECT_EQ(sink->dataReports, (std::vector<TRecordingSink::DataReport>{{13, size, size}}));
    EXPECT_EQ(sink->resultReports, (std::vector<TRecordingSink::ResultReport>{{S_OK, 0, false}}));
    EXPECT_FALSE(sink->resultBeforeData);
    EXPECT_EQ(sink->otherCalls, 0);
    // The handler keeps the URL as it was asked for, with escapes and letter case unchanged.
    // Comparing with the same conversion keeps the case with the letter ö independent of the
    // system's code page. The cast holds because the factory makes this class.
    EXPECT_EQ(static_cast<eProtocol::TeProtocol*>(handler.Get())->RequestedUrl(),
              platform::system::WideToAnsi(c.url));

    EXPECT_EQ(ReadAll(*handler, 100, c.body.size()), c.body);
    char extra[16];
    ULONG read = 99;
    EXPECT_EQ(handler->Read(extra, sizeof extra, &read), S_FALSE) << "a further Read after the end";
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(handler->Terminate(0), S_OK);
  }
}

TEST_F(TeProtocolTest, DeclinesEveryOtherUrlWithoutTouchingTheSink) {
  const std::u16string urls[] = {
      u"http://example.com/index.html",
      u"http://quillbooks/index.html",         // the host only begins with the book host
      u"http://quillbook.example/index.html",  // likewise, with a domain after it
      u"https://quillbook/index.html",
      u"http://quillbook",                     // no slash after the host
      u"file:///quillbook/index.html",
      u" http://quillbook/index.html",         // the prefix must start at the first character
      u"http://www.example.com/quillbook/index.html",
      u"",
  };
  for (const std::u16string& url : urls) {
    SCOPED_TRACE(std::string(url.begin(), url.end()));
    ComPtr<IInternetProtocol> handler = NewHandler();
    ComPtr<TRecordingSink> sink(new TRecordingSink);
    // This code tells urlmon to go on with its own http handler, so a book URL taken for a foreign
    // one would go out to the network, and a foreign one wrongly accepted would never be loaded
    // from there.
    EXPECT_EQ(handler->Start(url.c_str(), sink.Get(), nullptr, 0, 0), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    // The one reference left is the test's own ComPtr.
    EXPECT_EQ(sink->RefCount(), 1u) << "the sink was kept";
    EXPECT_TRUE(sink->dataReports.empty());
    EXPECT_TRUE(sink->resultReports.empty());
    EXPECT_TRUE(static_cast<eProtocol::TeProtocol*>(handler.Get())->RequestedUrl().empty());
  }
}

TEST_F(TeProtocolTest, WithTheServingSwitchOffEveryBookUrlIsAnsweredEmpty) {
  eProtocol::SetServingSwitch(false);
  // The first two URLs have bodies while the switch is on, so their empty answers come from the
  // switch. They are still accepted with S_OK: declining them would pass the book's host on to the
  // default handler.
  for (const std::u16string url : {u"http://quillbook/index.html", u"http://quillbook/pics/a.png",
                                   u"HTTP://QUILLBOOK/XSE1.MOXE", u"http://quillbook/"}) {
    SCOPED_TRACE(std::string(url.begin(), url.end()));
    ComPtr<IInternetProtocol> handler = NewHandler();
    ComPtr<TRecordingSink> sink(new TRecordingSink);
    ASSERT_EQ(handler->Start(url.c_str(), sink.Get(), nullptr, 0, 0), S_OK);
    EXPECT_EQ(sink->dataReports, (std::vector<TRecordingSink::DataReport>{{13, 0, 0}}));
    EXPECT_EQ(sink->resultReports, (std::vector<TRecordingSink::ResultReport>{{S_OK, 0, false}}));
    char buffer[8];
    ULONG read = 7;
    EXPECT_EQ(handler->Read(buffer, sizeof buffer, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
  }
  // Other URLs are still declined.
  ComPtr<IInternetProtocol> handler = NewHandler();
  ComPtr<TRecordingSink> sink(new TRecordingSink);
  EXPECT_EQ(handler->Start(u"http://example.com/", sink.Get(), nullptr, 0, 0), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
}

TEST_F(TeProtocolTest, TheBodyCanBeReadFromInsideTheDataReport) {
  ComPtr<IInternetProtocol> handler = NewHandler();
  ComPtr<TRecordingSink> sink(new TRecordingSink);
  // Must be set before Start, because both reports arrive during that call. The body therefore has
  // to be decoded and readable before the handler calls ReportData.
  sink->readInsideReport = handler.Get();
  ASSERT_EQ(handler->Start(u"http://quillbook/pics/a.png", sink.Get(), nullptr, 0, 0), S_OK);
  EXPECT_EQ(sink->bodyReadInsideReport, Picture());
  EXPECT_EQ(sink->resultReports.size(), 1u);
  // The reads made inside the report moved the same position this Read uses, so nothing is left
  // and the count must be overwritten with 0.
  ULONG read = 5;
  char buffer[4];
  EXPECT_EQ(handler->Read(buffer, sizeof buffer, &read), S_FALSE);
  EXPECT_EQ(read, 0u);
}

// The binding may take the decoded body whole instead of reading it; only
// a body nobody has read from yet is handed over, and after it Read says
// the end has come.
TEST_F(TeProtocolTest, HandsOverAnUnreadBodyWholeAndThenReadsNothing) {
  // A readFirst of 0 means that no Read is made before the hand-over. An expected S_FALSE means
  // the body is refused, and the caller's string must then stay as it was.
  const struct {
    const char* what;
    const char16_t* url;
    ULONG readFirst;
    bool terminateFirst;
    HRESULT expected;
    std::string body;
  } cases[] = {
      {"an unread picture", u"http://quillbook/pics/a.png", 0, false, S_OK, Picture()},
      {"an unread page", u"http://quillbook/index.html", 0, false, S_OK, IndexPage()},
      {"a page partly read", u"http://quillbook/index.html", 100, false, S_FALSE, ""},
      {"a request terminated", u"http://quillbook/index.html", 0, true, S_FALSE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IInternetProtocol> handler = NewHandler();
    ComPtr<TRecordingSink> sink(new TRecordingSink);
    ASSERT_EQ(handler->Start(c.url, sink.Get(), nullptr, 0, 0), S_OK);
    // Larger than the 1234-byte page, so the Read after the hand-over could take the whole page if
    // the handler had kept it.
    std::vector<char> buffer(2000);
    ULONG read = 0;
    if (c.readFirst > 0) {
      EXPECT_EQ(handler->Read(buffer.data(), c.readFirst, &read), S_OK);
    }
    if (c.terminateFirst) handler->Terminate(0);
    ComPtr<platform::urlmon::IProtocolBodyHandOver> handOver;
    // The hand-over is asked of the same object that serves the request, so it shares the read
    // position and the body with Read and Terminate.
    ASSERT_EQ(handler->QueryInterface(platform::urlmon::IID_IProtocolBodyHandOver, handOver.ReleaseAndGetVoidAddress()),
              S_OK);
    std::string body = "untouched";
    EXPECT_EQ(handOver->HandOverBody(body), c.expected);
    if (c.expected != S_OK) {
      EXPECT_EQ(body, "untouched");
      continue;
    }
    EXPECT_EQ(body, c.body);
    EXPECT_EQ(handOver->HandOverBody(body), S_FALSE) << "the body was handed over twice";
    read = 7;
    EXPECT_EQ(handler->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &read), S_FALSE);
    EXPECT_EQ(read, 0u);
    // Taking the body whole must not cause further reports; the single pair from Start stands. The
    // sink also stays held until Terminate, as the reference count below shows.
    EXPECT_EQ(sink->dataReports.size(), 1u);
    EXPECT_EQ(sink->resultReports.size(), 1u);
    handler->Terminate(0);
    EXPECT_EQ(sink->RefCount(), 1u);
  }
}

TEST_F(TeProtocolTest, TerminateReleasesWhatStartTookExactlyOnce) {
  // The inner block ends the life of both handlers, so that the count can be compared again after
  // it. Only handlers move this count here: with one handler and one sink alive it is higher by
  // one.
  const int objectsBefore = TComServer::Instance().ObjectCount();
  {
    ComPtr<IInternetProtocol> handler = NewHandler();
    auto* protocol = static_cast<eProtocol::TeProtocol*>(handler.Get());
    ComPtr<TRecordingSink> sink(new TRecordingSink);
    EXPECT_EQ(TComServer::Instance().ObjectCount(), objectsBefore + 1);
    // Taken as a base instead of a fixed number, so the check after Start speaks only of what
    // Start added. A reference of the handler to itself would keep it alive for ever.
    const ULONG handlerRefs = protocol->RefCount();

    ASSERT_EQ(handler->Start(u"http://quillbook/index.html", sink.Get(), nullptr, 0, 0), S_OK);
    EXPECT_EQ(sink->RefCount(), 2u) << "Start keeps one reference to the sink";
    EXPECT_EQ(protocol->RefCount(), handlerRefs) << "Start keeps none to the handler itself";

    // Half the body, then the end of the request.
    char buffer[500];
    ULONG read = 0;
    // 500 of 1234 bytes leave 734 behind, so the answer is S_OK and Terminate meets a body that is
    // only partly read.
    EXPECT_EQ(handler->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, sizeof buffer);
    EXPECT_EQ(handler->Terminate(0), S_OK);
    EXPECT_EQ(sink->RefCount(), 1u);
    EXPECT_EQ(handler->Terminate(0), S_OK);
    EXPECT_EQ(sink->RefCount(), 1u) << "a second Terminate released the sink again";
    // The body went with Terminate: nothing more is delivered.
    EXPECT_EQ(handler->Read(buffer, sizeof buffer, &read), S_OK);
    // After Terminate, Read answers S_OK with 0 bytes, unlike the S_FALSE given at the end of a
    // body. Code that loops until S_FALSE must therefore not go on reading a terminated request.
    EXPECT_EQ(read, 0u);
    // Terminate drops the body but not the tally, which still holds the 500 bytes read before it.
    EXPECT_EQ(protocol->BytesDelivered(), sizeof buffer);

    // A second request on a fresh handler starts from nothing.
    ComPtr<IInternetProtocol> next = NewHandler();
    ASSERT_EQ(next->Start(u"http://quillbook/my%20page.htm", sink.Get(), nullptr, 0, 0), S_OK);
    EXPECT_EQ(sink->RefCount(), 2u);
    next->Terminate(0);
    EXPECT_EQ(sink->RefCount(), 1u);
  }
  EXPECT_EQ(TComServer::Instance().ObjectCount(), objectsBefore) << "the final Release destroyed the handlers";
}

TEST_F(TeProtocolTest, ADamagedEntryFailsTheRequestAndKeepsNothing) {
  // Replaces the image from SetUp with one whose only entry cannot be unpacked. A missing entry
  // gives an empty page with S_OK, while an entry that is present but unreadable must fail Start.
  SimExe::SetSelfImage(protocoltest::ProgramBytes() + archive::RawEntry("BAD.HTM", "this is not zlib data"));
  ComPtr<IInternetProtocol> handler = NewHandler();
  ComPtr<TRecordingSink> sink(new TRecordingSink);
  const HRESULT result = handler->Start(u"http://quillbook/bad.htm", sink.Get(), nullptr, 0, 0);
  EXPECT_TRUE(platform::com::FAILED(result));
  EXPECT_EQ(result, E_FAIL);
  // Start must let go of the sink itself on failure, since the test makes no Terminate call to do
  // it.
  EXPECT_EQ(sink->RefCount(), 1u);
  EXPECT_TRUE(sink->dataReports.empty());
  EXPECT_TRUE(sink->resultReports.empty());
}

// The observer (the Windows reader's handler log) hears of the requests
// the handler answered, with the bytes it gave, and of no other.
TEST_F(TeProtocolTest, TheServedObserverHearsOfAnsweredRequestsOnly) {
  std::vector<std::pair<std::string, std::size_t>> served;
  // The observer is global and holds a reference to the local vector, so it has to be cleared
  // before this test returns.
  eProtocol::SetServedObserver([&](const std::string& url, std::size_t bytes) { served.emplace_back(url, bytes); });
  for (const char16_t* url : {u"http://quillbook/index.html", u"http://example.com/", u"http://quillbook/my%20page.htm"}) {
    ComPtr<IInternetProtocol> handler = NewHandler();
    ComPtr<TRecordingSink> sink(new TRecordingSink);
    handler->Start(url, sink.Get(), nullptr, 0, 0);
    handler->Terminate(0);
  }
  SimExe::SetSelfImage(protocoltest::ProgramBytes() + archive::RawEntry("BAD.HTM", "this is not zlib data"));
  ComPtr<IInternetProtocol> damaged = NewHandler();
  ComPtr<TRecordingSink> sink(new TRecordingSink);
  // EXPECT and not ASSERT, so that a failure here still reaches the line that clears the observer.
  EXPECT_EQ(damaged->Start(u"http://quillbook/bad.htm", sink.Get(), nullptr, 0, 0), E_FAIL);
  eProtocol::SetServedObserver(nullptr);
  // Two of the four requests are heard of, in the order they were made and with %20 left
  // undecoded. No Read took place, so the number is the size of the body, 1234 for the first page,
  // and not the count of bytes delivered.
  EXPECT_EQ(served, (std::vector<std::pair<std::string, std::size_t>>{
                        {"http://quillbook/index.html", IndexPage().size()},
                        {"http://quillbook/my%20page.htm", std::string(kSpacedPage).size()}}));
}

TEST_F(TeProtocolTest, AMissingUrlOrSinkIsRefused) {
  ComPtr<IInternetProtocol> handler = NewHandler();
  ComPtr<TRecordingSink> sink(new TRecordingSink);
  EXPECT_EQ(handler->Start(nullptr, sink.Get(), nullptr, 0, 0), E_POINTER);
  // The URL is judged before the sink: a null sink is refused only for a book URL, while a foreign
  // URL is declined with its usual code.
  EXPECT_EQ(handler->Start(u"http://quillbook/index.html", nullptr, nullptr, 0, 0), E_POINTER);
  EXPECT_EQ(sink->RefCount(), 1u);
  // A URL the handler declines needs no sink.
  EXPECT_EQ(handler->Start(u"http://example.com/", nullptr, nullptr, 0, 0), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
}

TEST_F(TeProtocolTest, TheOtherSlotsAnswerAsTheBrowserExpects) {
  ComPtr<IInternetProtocol> handler = NewHandler();
  platform::urlmon::PROTOCOLDATA data;
  std::uint64_t position = 0;
  // The calls are made while this table is built, from top to bottom, on one handler that was
  // never started. The order of the rows is thus the order of the calls, with Terminate last.
  const struct {
    const char* slot;
    HRESULT result;
    HRESULT expected;
  } cases[] = {
      {"Continue", handler->Continue(&data), S_OK},
      {"Abort", handler->Abort(E_FAIL, 0), E_NOTIMPL},
      {"Suspend", handler->Suspend(), E_NOTIMPL},
      {"Resume", handler->Resume(), E_NOTIMPL},
      {"Seek", handler->Seek(0, 0, &position), E_NOTIMPL},
      {"LockRequest", handler->LockRequest(0), S_OK},
      {"UnlockRequest", handler->UnlockRequest(), S_OK},
      {"Terminate before Start", handler->Terminate(0), S_OK},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.slot;
}

TEST_F(TeProtocolTest, AnswersItsOwnInterfacesOnly) {
  ComPtr<IInternetProtocol> handler = NewHandler();
  const struct {
    const char* name;
    IID iid;
    bool answered;
  } cases[] = {
      {"IUnknown", platform::com::IID_IUnknown, true},
      {"IInternetProtocol", platform::urlmon::IID_IInternetProtocol, true},
      // The handler answers the interfaces it declares, not the ones they extend.
      {"IInternetProtocolRoot", platform::urlmon::IID_IInternetProtocolRoot, false},
      {"ISupportErrorInfo", platform::com::IID_ISupportErrorInfo, true},
      {"IInternetProtocolSink", platform::urlmon::IID_IInternetProtocolSink, false},
      {"IClassFactory", platform::com::IID_IClassFactory, false},
      {"IStream", platform::com::IID_IStream, false},
      // The program's own binding takes the body through it.
      {"IProtocolBodyHandOver", platform::urlmon::IID_IProtocolBodyHandOver, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that each round starts with a null pointer. The result and the
    // pointer must agree: an interface that is refused may not leave a pointer behind.
    ComPtr<platform::com::IUnknown> answer;
    const HRESULT result = handler->QueryInterface(c.iid, answer.ReleaseAndGetVoidAddress());
    EXPECT_EQ(result == S_OK, c.answered);
    EXPECT_EQ(answer != nullptr, c.answered);
  }
}

}  // namespace
