/*
 * Runs BindUrl against protocol handlers whose behaviour a test sets beforehand, then checks the
 * outcome, the body and the calls the handler received. A test fills a Handler's Script, registers
 * its factory for a scheme, calls BindUrl and unregisters; the factory makes a TScriptedProtocol,
 * which follows its own copy of the Script and counts calls in the Handler's Log. The session is
 * one per process, so a registration left behind would reach later tests and lead to a Handler
 * that is gone. The last tests check the session, the scheme parsing and the interface slots on
 * their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "InterfaceSlot.h"
#include "platform/com/ComObjectFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComServer.h"
#include "platform/urlmon/Binding.h"
#include "platform/urlmon/BodyHandOver.h"
#include "platform/urlmon/InternetSession.h"

using namespace platform::com;
using namespace platform::urlmon;

namespace {

constexpr CLSID kHandlerId{0x7B1C0DE5, 0x0001, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

// How a test handler behaves.
struct Script {
  std::string body;
  // Start then returns before it takes the sink, so nothing is reported whatever the other fields
  // say.
  bool decline = false;
  // Reports data (and the result) from inside Start, as a handler that
  // builds its whole answer at once does.
  bool reportInStart = true;
  // When false the sink never hears a result, and the binding has only the reads to judge by.
  bool reportResult = true;
  // Largest piece one Read hands out.
  ULONG piece = 0xFFFFFFFF;
  // After the body, Read answers S_OK with nothing instead of S_FALSE.
  bool neverEnds = false;
  // Only a failure code has an effect; with S_OK, Read serves the body.
  HRESULT readFailure = S_OK;
  // Whether the handler offers its body whole, and what it answers then.
  bool offersHandOver = false;
  HRESULT handOverAnswer = S_OK;
};

// What the handlers saw.
struct Log {
  int made = 0;
  int destroyed = 0;
  int starts = 0;
  int terminates = 0;
  int reads = 0;
  // Reads that arrive while ReportData is still on the stack, that is, before Start has returned.
  int readsInsideStart = 0;
  int handOvers = 0;
  std::u16string url;
};

// One object serves one request. It follows its Script step by step and keeps no record of its
// own: the counts go to the Log, which must outlive the object because it is held by reference.
class TScriptedProtocol final : public TComObjectImpl<IInternetProtocol, IProtocolBodyHandOver> {
 public:
  TScriptedProtocol(const Script& script, Log& log) : m_script(script), m_log(log) { ++m_log.made; }

  HRESULT QB_STDCALL Start(const char16_t* url, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD, std::uintptr_t) override {
    ++m_log.starts;
    // The text is copied, so a test can compare it after BindUrl has returned.
    m_log.url = url;
    if (m_script.decline) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    m_sink = ComPtr<IInternetProtocolSink>(sink);
    if (m_script.reportInStart) {
      // The flag brackets ReportData alone, because the binding may call back into Read or
      // HandOverBody before ReportData returns.
      m_inStart = true;
      const auto size = static_cast<ULONG>(m_script.body.size());
      m_sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, size, size);
      m_inStart = false;
    }
    // Comes after the data report, so a binding that reads from inside that report has the body,
    // or a read failure, before it hears S_OK.
    if (m_script.reportResult) m_sink->ReportResult(S_OK, 0, nullptr);
    return S_OK;
  }
  HRESULT QB_STDCALL Continue(PROTOCOLDATA*) override { return S_OK; }
  HRESULT QB_STDCALL Abort(HRESULT, DWORD) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL Terminate(DWORD) override {
    ++m_log.terminates;
    m_sink.Reset();
    return S_OK;
  }
  HRESULT QB_STDCALL Suspend() override { return E_NOTIMPL; }
  HRESULT QB_STDCALL Resume() override { return E_NOTIMPL; }

  // Hands out the smallest of what is left, what the caller asks for and the script's piece. With
  // 1050 bytes, a piece of 100 and a caller asking for at least that, ten reads answer S_OK with
  // 100 bytes and the eleventh answers S_FALSE with the last 50: the end is told together with the
  // last bytes, not by an extra empty read.
  HRESULT QB_STDCALL Read(void* buffer, ULONG count, ULONG* read) override {
    ++m_log.reads;
    if (m_inStart) ++m_log.readsInsideStart;
    *read = 0;
    if (FAILED(m_script.readFailure)) return m_script.readFailure;
    // Cannot wrap below zero, since m_delivered grows by at most what was left.
    const std::size_t left = m_script.body.size() - m_delivered;
    const std::size_t n = std::min<std::size_t>({left, count, m_script.piece});
    std::memcpy(buffer, m_script.body.data() + m_delivered, n);
    m_delivered += n;
    *read = static_cast<ULONG>(n);
    if (m_delivered < m_script.body.size() || m_script.neverEnds) return S_OK;
    return S_FALSE;
  }
  HRESULT QB_STDCALL Seek(std::int64_t, DWORD, std::uint64_t*) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL LockRequest(DWORD) override { return S_OK; }
  HRESULT QB_STDCALL UnlockRequest() override { return S_OK; }

  HRESULT QB_STDCALL HandOverBody(std::string& body) override {
    ++m_log.handOvers;
    if (m_script.handOverAnswer != S_OK || m_delivered != 0) return m_script.handOverAnswer;
    body = m_script.body;
    // Marks the body as delivered, so a Read after the hand-over would find nothing left to copy.
    m_delivered = body.size();
    return S_OK;
  }

 protected:
  // The class implements IProtocolBodyHandOver in any case; refusing the id here lets the same
  // class also play a handler that knows nothing of the hand-over.
  void* FindOwnInterface(const IID& iid) override {
    if (iid == IID_IProtocolBodyHandOver && !m_script.offersHandOver) return nullptr;
    return TComObjectImpl::FindOwnInterface(iid);
  }

 private:
  // Private, so a test can neither delete a handler nor put one on the stack; the count shows that
  // its references were given up.
  ~TScriptedProtocol() override { ++m_log.destroyed; }

  // A copy made at creation: a change to the Handler's script after BindUrl has made the object no
  // longer reaches it.
  Script m_script;
  Log& m_log;
  ComPtr<IInternetProtocolSink> m_sink;
  std::size_t m_delivered = 0;
  bool m_inStart = false;
};

// The factory's function captures this, so a Handler must stay at its address and outlive its
// registration. Script and log come before the factory, so they are destroyed after it.
struct Handler {
  Script script;
  Log log;
  // A non-null outer asks for aggregation, which the function refuses by returning null.
  ComPtr<TComObjectFactory> factory{new TComObjectFactory(
      kHandlerId, "Scripted", "Scripted", Instancing::MultiInstance, ThreadingModel::Apartment,
      [this](IUnknown* outer) -> TComObject* { return outer ? nullptr : new TScriptedProtocol(script, log); })};
};

struct BindingTest : ::testing::Test {
  ComPtr<IInternetSession> session;
  // Taken before the test body makes its Handler. Tests compare it while the factory is still
  // alive, so they expect handlers to be counted but not the factory.
  int liveBefore = TComServer::Instance().ObjectCount();

  BindingTest() { EXPECT_EQ(CoInternetGetSession(0, &session, 0), S_OK); }

  // A failed ASSERT leaves only this helper; the test itself goes on.
  void Register(Handler& handler, const char16_t* scheme) {
    ASSERT_EQ(session->RegisterNameSpace(handler.factory.Get(), kHandlerId, scheme, 0, nullptr, 0), S_OK);
  }
  // Call it before the Handler leaves scope, with the scheme it was registered for; the letter
  // case may differ.
  void Unregister(Handler& handler, const char16_t* scheme) {
    EXPECT_EQ(session->UnregisterNameSpace(handler.factory.Get(), scheme), S_OK);
  }
};

// A declined Start counts as not started, so Terminate must not follow, yet the handler still has
// to be released.
TEST_F(BindingTest, DecliningHandlerLeavesTheUrlToTheDefault) {
  Handler handler;
  handler.script.decline = true;
  Register(handler, u"http");
  const BindResult result = BindUrl(u"http://example.org/");
  Unregister(handler, u"http");
  EXPECT_EQ(result.outcome, BindResult::Outcome::UseDefault);
  EXPECT_EQ(handler.log.starts, 1);
  EXPECT_EQ(handler.log.terminates, 0);
  EXPECT_EQ(handler.log.destroyed, handler.log.made);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), liveBefore);
}

TEST_F(BindingTest, UrlWithoutANamespaceGoesToTheDefault) {
  Handler handler;
  Register(handler, u"http");
  // In turn: a scheme nobody registered, no colon at all, nothing before the colon, and a scheme
  // that begins with a digit. None may even cause a handler to be made.
  for (const char16_t* url : {u"ftp://example.org/", u"no scheme here", u":empty", u"1http://x/"}) {
    EXPECT_EQ(BindUrl(url).outcome, BindResult::Outcome::UseDefault);
  }
  Unregister(handler, u"http");
  EXPECT_EQ(handler.log.made, 0);
}

struct ServeCase {
  const char* name;
  std::size_t bodySize;
  ULONG piece;
  bool reportInStart;
  bool reportResult;
  // A lower bound only, since the binding may ask for less than the script's piece and so need
  // more reads.
  int minimumReads;
};

// Found by GoogleTest through argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const ServeCase& c, std::ostream* out) { *out << c.name; }

class BindingServe : public BindingTest, public ::testing::WithParamInterface<ServeCase> {};

TEST_P(BindingServe, ReadsTheWholeBodyThenTerminatesAndReleases) {
  const ServeCase& c = GetParam();
  Handler handler;
  // The letters run through the alphabet, so a lost, repeated or swapped piece of 100 bytes
  // changes the text: 100 is no multiple of 26.
  for (std::size_t i = 0; i < c.bodySize; ++i) handler.script.body.push_back(static_cast<char>('a' + i % 26));
  handler.script.piece = c.piece;
  handler.script.reportInStart = c.reportInStart;
  handler.script.reportResult = c.reportResult;
  Register(handler, u"http");
  const BindResult result = BindUrl(u"http://quillbook/Page%20One.htm?x=1");
  Unregister(handler, u"http");

  EXPECT_EQ(result.outcome, BindResult::Outcome::Served);
  EXPECT_EQ(result.result, S_OK);
  EXPECT_EQ(result.body, handler.script.body);
  EXPECT_EQ(handler.log.url, u"http://quillbook/Page%20One.htm?x=1");
  EXPECT_GE(handler.log.reads, c.minimumReads);
  // Once the data was reported from inside Start, no read may be left for afterwards.
  if (c.reportInStart) {
    EXPECT_EQ(handler.log.readsInsideStart, handler.log.reads);
  }
  EXPECT_EQ(handler.log.terminates, 1);
  EXPECT_EQ(handler.log.destroyed, 1);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BindingServe,
    ::testing::Values(
        // everything reported and read from inside Start
        ServeCase{"AllAtOnce", 5000, 0xFFFFFFFF, true, true, 1},
        // 1050 bytes in pieces of 100: eleven reads at least
        ServeCase{"HundredBytePieces", 1050, 100, true, true, 11},
        // larger than one piece of ours: read at once, into room for the size announced
        ServeCase{"LargerThanOnePiece", 300000, 0xFFFFFFFF, true, true, 1},
        // no data report: read once Start has returned
        ServeCase{"WithoutReport", 250, 100, false, true, 3},
        ServeCase{"EmptyBody", 0, 100, true, true, 1}),
    [](const ::testing::TestParamInfo<ServeCase>& info) { return std::string(info.param.name); });

// A handler of ours hands its body over whole and is not read; one that
// declines the hand-over is read as any other.
TEST_F(BindingTest, BodyHandedOverWholeIsTakenWithoutReading) {
  // The reads column shows the choice: 0 when the hand-over is taken, and 1 when S_FALSE turns it
  // down and one Read then brings this short body.
  const struct {
    const char* what;
    HRESULT answer;
    bool reportInStart;
    int reads;
  } cases[] = {
      {"taken from inside the data report", S_OK, true, 0},
      {"taken once Start has returned", S_OK, false, 0},
      {"declined, then read", S_FALSE, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Handler handler;
    handler.script.body = "<html><body>handed over</body></html>";
    handler.script.offersHandOver = true;
    handler.script.handOverAnswer = c.answer;
    handler.script.reportInStart = c.reportInStart;
    Register(handler, u"http");
    const BindResult result = BindUrl(u"http://quillbook/a.htm");
    Unregister(handler, u"http");
    EXPECT_EQ(result.outcome, BindResult::Outcome::Served);
    EXPECT_EQ(result.body, handler.script.body);
    // The handler never reports a type, so it has to be worked out from the address or the body.
    EXPECT_EQ(result.contentType, "text/html");
    EXPECT_EQ(handler.log.handOvers, 1);
    EXPECT_EQ(handler.log.reads, c.reads);
    EXPECT_EQ(handler.log.terminates, 1);
    EXPECT_EQ(handler.log.destroyed, 1);
    EXPECT_EQ(TComServer::Instance().ObjectCount(), liveBefore);
  }
}

struct StallCase {
  const char* name;
  bool reportResult;
  BindResult::Outcome outcome;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class BindingStall : public BindingTest, public ::testing::WithParamInterface<StallCase> {};

// After its seven bytes the handler answers S_OK with nothing for ever, so BindUrl has to stop by
// itself. What came so far is served if success was reported; without a result the request fails.
TEST_P(BindingStall, HandlerThatNeverEndsIsGivenUp) {
  Handler handler;
  handler.script.body = "partial";
  handler.script.neverEnds = true;
  handler.script.reportResult = GetParam().reportResult;
  Register(handler, u"http");
  const BindResult result = BindUrl(u"http://quillbook/a.htm");
  Unregister(handler, u"http");
  EXPECT_EQ(result.outcome, GetParam().outcome);
  if (result.outcome == BindResult::Outcome::Served) {
    EXPECT_EQ(result.body, "partial");
  }
  EXPECT_EQ(handler.log.terminates, 1);
  EXPECT_EQ(handler.log.destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingStall,
                         ::testing::Values(StallCase{"AfterSuccess", true, BindResult::Outcome::Served},
                                           StallCase{"WithoutResult", false, BindResult::Outcome::Failed}),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

// The script still reports S_OK after the failed read, so this also checks that the read's own
// code wins and reaches the caller unchanged.
TEST_F(BindingTest, ReadFailureFailsTheRequest) {
  Handler handler;
  handler.script.body = "x";
  handler.script.readFailure = E_OUTOFMEMORY;
  Register(handler, u"http");
  const BindResult result = BindUrl(u"http://quillbook/a.htm");
  Unregister(handler, u"http");
  EXPECT_EQ(result.outcome, BindResult::Outcome::Failed);
  EXPECT_EQ(result.result, E_OUTOFMEMORY);
  EXPECT_EQ(handler.log.destroyed, 1);
}

// Only some failure is asked for, not a particular code.
TEST_F(BindingTest, FactoryThatCannotMakeAHandlerFailsTheRequest) {
  ComPtr<TComObjectFactory> broken(new TComObjectFactory(kHandlerId, "Broken", "Broken", Instancing::MultiInstance,
                                                         ThreadingModel::Apartment,
                                                         [](IUnknown*) -> TComObject* { return nullptr; }));
  ASSERT_EQ(session->RegisterNameSpace(broken.Get(), kHandlerId, u"http", 0, nullptr, 0), S_OK);
  const BindResult result = BindUrl(u"http://quillbook/a.htm");
  EXPECT_EQ(session->UnregisterNameSpace(broken.Get(), u"http"), S_OK);
  EXPECT_EQ(result.outcome, BindResult::Outcome::Failed);
  EXPECT_TRUE(FAILED(result.result));
}

// Removing the newer registration, in yet another spelling, must uncover the older one rather than
// clear the scheme; only after the second removal does the address go to the default.
TEST_F(BindingTest, NewestRegistrationWinsAndSchemesIgnoreCase) {
  Handler older, newer;
  older.script.body = "older";
  newer.script.body = "newer";
  Register(older, u"http");
  Register(newer, u"HTTP");
  EXPECT_EQ(BindUrl(u"http://quillbook/").body, "newer");
  EXPECT_EQ(BindUrl(u"Http://quillbook/").body, "newer");
  Unregister(newer, u"Http");
  EXPECT_EQ(BindUrl(u"HTTP://quillbook/").body, "older");
  Unregister(older, u"http");
  EXPECT_EQ(BindUrl(u"http://quillbook/").outcome, BindResult::Outcome::UseDefault);
}

// The registration accounts for exactly one reference, and a request served in between must leave
// none behind.
TEST_F(BindingTest, SessionHoldsTheFactoryUntilUnregistered) {
  Handler handler;
  const ULONG before = handler.factory->RefCount();
  Register(handler, u"http");
  EXPECT_EQ(handler.factory->RefCount(), before + 1);
  // Another scheme's removal leaves the registration.
  session->UnregisterNameSpace(handler.factory.Get(), u"https");
  EXPECT_EQ(handler.factory->RefCount(), before + 1);
  EXPECT_EQ(BindUrl(u"http://quillbook/").outcome, BindResult::Outcome::Served);
  Unregister(handler, u"http");
  EXPECT_EQ(handler.factory->RefCount(), before);
}

// The other tests depend on this: BindUrl is not given the session they register with.
TEST(InternetSession, OneSessionPerProcess) {
  ComPtr<IInternetSession> first, second;
  ASSERT_EQ(CoInternetGetSession(0, &first, 0), S_OK);
  ASSERT_EQ(CoInternetGetSession(0, &second, 0), S_OK);
  EXPECT_EQ(first, second);
}

// Digits, plus, minus and dot may follow the first letter. A slash before the colon, or no colon,
// gives an empty scheme.
TEST(UrlScheme, LettersBeforeTheColon) {
  EXPECT_EQ(UrlScheme(u"http://quillbook/"), u"http");
  EXPECT_EQ(UrlScheme(u"view-source+x.1:abc"), u"view-source+x.1");
  EXPECT_EQ(UrlScheme(u"/local/path:x"), u"");
  EXPECT_EQ(UrlScheme(u"noscheme"), u"");
}

#if defined(__GXX_ABI_VERSION)
using comtest::SlotOf;

// The three IUnknown methods take slots 0 to 2, so operation i must sit in slot i + 3: Start in 3,
// UnlockRequest in 12. Reordering a declaration would make callers built against the real
// interface reach the wrong method.
TEST(InterfaceLayout, InternetProtocolSlots) {
  const std::ptrdiff_t slots[] = {
      SlotOf(&IInternetProtocol::Start),     SlotOf(&IInternetProtocol::Continue),
      SlotOf(&IInternetProtocol::Abort),     SlotOf(&IInternetProtocol::Terminate),
      SlotOf(&IInternetProtocol::Suspend),   SlotOf(&IInternetProtocol::Resume),
      SlotOf(&IInternetProtocol::Read),      SlotOf(&IInternetProtocol::Seek),
      SlotOf(&IInternetProtocol::LockRequest), SlotOf(&IInternetProtocol::UnlockRequest)};
  for (std::ptrdiff_t i = 0; i < 10; ++i) EXPECT_EQ(slots[i], i + 3) << "operation " << i;
  EXPECT_EQ(SlotOf(&IInternetProtocolSink::Switch), 3);
  EXPECT_EQ(SlotOf(&IInternetProtocolSink::ReportResult), 6);
  EXPECT_EQ(SlotOf(&IInternetBindInfo::GetBindInfo), 3);
  EXPECT_EQ(SlotOf(&IInternetBindInfo::GetBindString), 4);
}

// Runs from RegisterNameSpace in slot 3 to GetSessionOption in slot 9; the loop bound has to match
// the table's length.
TEST(InterfaceLayout, InternetSessionSlots) {
  const std::ptrdiff_t slots[] = {
      SlotOf(&IInternetSession::RegisterNameSpace),  SlotOf(&IInternetSession::UnregisterNameSpace),
      SlotOf(&IInternetSession::RegisterMimeFilter), SlotOf(&IInternetSession::UnregisterMimeFilter),
      SlotOf(&IInternetSession::CreateBinding),      SlotOf(&IInternetSession::SetSessionOption),
      SlotOf(&IInternetSession::GetSessionOption)};
  for (std::ptrdiff_t i = 0; i < 7; ++i) EXPECT_EQ(slots[i], i + 3) << "operation " << i;
}
#endif

}  // namespace
