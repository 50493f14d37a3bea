// Our declarations of the URL moniker interfaces against urlmon's own.
#include <gtest/gtest.h>

#include <cstring>

#include "InterfaceSlot.h"
#include "platform/urlmon/InternetSession.h"
#include "platform/urlmon/Protocol.h"

#include <urlmon.h>

namespace {

namespace urlmon = platform::urlmon;
using comtest::SlotOf;

// Names under urlmon:: are the project's declarations, those under a bare :: come from the system
// header. A call through an interface pointer goes by slot number alone, so a method out of place
// would compile and then run a different one. Only positions are compared here; parameter types
// are not.
TEST(SystemInterfaceSlots, OursAreTheSystemsSlots) {
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolRoot::Start), SlotOf(&::IInternetProtocolRoot::Start));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolRoot::Continue), SlotOf(&::IInternetProtocolRoot::Continue));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolRoot::Abort), SlotOf(&::IInternetProtocolRoot::Abort));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolRoot::Terminate), SlotOf(&::IInternetProtocolRoot::Terminate));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolRoot::Suspend), SlotOf(&::IInternetProtocolRoot::Suspend));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolRoot::Resume), SlotOf(&::IInternetProtocolRoot::Resume));
  // Read is the first method that IInternetProtocol adds to its root, so these four also show that
  // the inherited methods take up the same number of slots on both sides.
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocol::Read), SlotOf(&::IInternetProtocol::Read));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocol::Seek), SlotOf(&::IInternetProtocol::Seek));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocol::LockRequest), SlotOf(&::IInternetProtocol::LockRequest));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocol::UnlockRequest), SlotOf(&::IInternetProtocol::UnlockRequest));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolSink::Switch), SlotOf(&::IInternetProtocolSink::Switch));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolSink::ReportProgress), SlotOf(&::IInternetProtocolSink::ReportProgress));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolSink::ReportData), SlotOf(&::IInternetProtocolSink::ReportData));
  EXPECT_EQ(SlotOf(&urlmon::IInternetProtocolSink::ReportResult), SlotOf(&::IInternetProtocolSink::ReportResult));
  EXPECT_EQ(SlotOf(&urlmon::IInternetBindInfo::GetBindInfo), SlotOf(&::IInternetBindInfo::GetBindInfo));
  EXPECT_EQ(SlotOf(&urlmon::IInternetBindInfo::GetBindString), SlotOf(&::IInternetBindInfo::GetBindString));
  // An object may be passed between the two sets of declarations, so each of the session's seven
  // methods is compared, including those the project's own session answers with E_NOTIMPL.
  EXPECT_EQ(SlotOf(&urlmon::IInternetSession::RegisterNameSpace), SlotOf(&::IInternetSession::RegisterNameSpace));
  EXPECT_EQ(SlotOf(&urlmon::IInternetSession::UnregisterNameSpace), SlotOf(&::IInternetSession::UnregisterNameSpace));
  EXPECT_EQ(SlotOf(&urlmon::IInternetSession::RegisterMimeFilter), SlotOf(&::IInternetSession::RegisterMimeFilter));
  EXPECT_EQ(SlotOf(&urlmon::IInternetSession::UnregisterMimeFilter),
            SlotOf(&::IInternetSession::UnregisterMimeFilter));
  EXPECT_EQ(SlotOf(&urlmon::IInternetSession::CreateBinding), SlotOf(&::IInternetSession::CreateBinding));
  EXPECT_EQ(SlotOf(&urlmon::IInternetSession::SetSessionOption), SlotOf(&::IInternetSession::SetSessionOption));
  EXPECT_EQ(SlotOf(&urlmon::IInternetSession::GetSessionOption), SlotOf(&::IInternetSession::GetSessionOption));
}

// The ids are compared byte by byte, which works whether or not both sides declare IID as the same
// type. QueryInterface finds an interface by its id, so a single wrong digit would make a system
// object deny an interface it has.
TEST(SystemInterfaceIds, OursAreTheSystemsIds) {
  EXPECT_EQ(std::memcmp(&urlmon::IID_IInternetProtocolRoot, &::IID_IInternetProtocolRoot, sizeof(::IID)), 0);
  EXPECT_EQ(std::memcmp(&urlmon::IID_IInternetProtocol, &::IID_IInternetProtocol, sizeof(::IID)), 0);
  EXPECT_EQ(std::memcmp(&urlmon::IID_IInternetProtocolSink, &::IID_IInternetProtocolSink, sizeof(::IID)), 0);
  EXPECT_EQ(std::memcmp(&urlmon::IID_IInternetBindInfo, &::IID_IInternetBindInfo, sizeof(::IID)), 0);
  EXPECT_EQ(std::memcmp(&urlmon::IID_IInternetSession, &::IID_IInternetSession, sizeof(::IID)), 0);
}

}  // namespace
