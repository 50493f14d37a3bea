// Every public header of the COM, URL moniker, key store and handler
// layers, read after the system's own headers have made their names
// macros: none of our declarations may be rewritten by them, and our
// inline code must mean the same with the system's codes in place of ours.
#include <windows.h>
#include <objbase.h>
#include <urlmon.h>

#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/com/CallingConvention.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComObjectFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComServer.h"
#include "platform/com/Guid.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/Result.h"
#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"
#include "platform/registry/Registry.h"
#include "platform/urlmon/Binding.h"
#include "platform/urlmon/BodyHandOver.h"
#include "platform/urlmon/ContentType.h"
#include "platform/urlmon/InternetSession.h"
#include "platform/urlmon/Protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemHeadersFirst, OurDeclarationsStandBesideTheSystemsMacros) {
  // Here S_OK and E_POINTER are the system's macros; ComPtr's inline code
  // answers with them.
  platform::com::ComPtr<platform::com::IStream> empty;
  platform::com::ComPtr<platform::com::IUnknown> unknown;
  EXPECT_EQ(empty.As(unknown), E_POINTER);
  platform::com::ComPtr<platform::com::IStream> stream;
  ASSERT_EQ(platform::com::CreateStreamOnHGlobal(nullptr, true, &stream), S_OK);
  EXPECT_EQ(stream.As(unknown), S_OK);
  EXPECT_TRUE(eProtocol::IsBookUrl("HTTP://quillbook/index.htm"));
  EXPECT_EQ(eProtocol::kReportDataFlags,
            static_cast<platform::com::DWORD>(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION |
                                              BSCF_DATAFULLYAVAILABLE));
}

}  // namespace
