// This program's own session on Linux: what it answers where the system's
// session on Windows is free to answer otherwise.
#include <gtest/gtest.h>

#include "platform/com/ComPtr.h"
#include "platform/urlmon/InternetSession.h"

using namespace platform::com;
using namespace platform::urlmon;

namespace {

TEST(OwnInternetSession, RefusesWhatItDoesNotKnow) {
  ComPtr<IInternetSession> refused;
  EXPECT_EQ(CoInternetGetSession(1, &refused, 0), E_INVALIDARG);
  EXPECT_FALSE(refused);

  ComPtr<IInternetSession> session;
  ASSERT_EQ(CoInternetGetSession(0, &session, 0), S_OK);
  EXPECT_EQ(session->RegisterNameSpace(nullptr, GUID_NULL, u"http", 0, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(session->UnregisterNameSpace(nullptr, u"http"), E_INVALIDARG);
  EXPECT_EQ(session->RegisterMimeFilter(nullptr, GUID_NULL, u"text/html"), E_NOTIMPL);
  IUnknown* unknown = reinterpret_cast<IUnknown*>(&refused);
  IInternetProtocol* protocol = reinterpret_cast<IInternetProtocol*>(&refused);
  EXPECT_EQ(session->CreateBinding(nullptr, u"http://quillbook/", nullptr, &unknown, &protocol, 0), E_NOTIMPL);
  EXPECT_EQ(unknown, nullptr);
  EXPECT_EQ(protocol, nullptr);
}

}  // namespace
