/*
 * Checks the table of class objects through its COM calls: registering, finding, suspending,
 * resuming and revoking, the refusal of bad arguments, and the counting of nested initialisation.
 * The fixture's first factory makes objects that answer 1, so a look-up can be followed through to
 * a working instance.
 */
#include <gtest/gtest.h>

#include "ClassTableFixture.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"

using namespace comtest;

namespace {

TEST_F(ClassTableTest, RegisterGetRevokeGivesBackWhatItTook) {
  const ULONG before = factory->RefCount();
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kValueClassId, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  // Only a rise is asked for, since a class table may hold more than one reference; after the
  // revoke the count must be back exactly.
  EXPECT_GT(factory->RefCount(), before);
  // The in-process and local contexts together find a local-server registration.
  EXPECT_EQ(ValueMadeByClassObject(CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER), 1);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory->RefCount(), before);
  EXPECT_EQ(ValueMadeByClassObject(CLSCTX_LOCAL_SERVER), -1);
  EXPECT_TRUE(FAILED(CoRevokeClassObject(cookie)));
}

TEST_F(ClassTableTest, SuspendedRegistrationIsFoundHereAndResumed) {
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kValueClassId, factory.Get(), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookie),
            S_OK);
  EXPECT_TRUE(IsClassObjectSuspended(cookie));
  EXPECT_EQ(ValueMadeByClassObject(CLSCTX_LOCAL_SERVER), 1);
  EXPECT_EQ(CoResumeClassObjects(), S_OK);
  EXPECT_FALSE(IsClassObjectSuspended(cookie));
  EXPECT_EQ(ValueMadeByClassObject(CLSCTX_LOCAL_SERVER), 1);
  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST_F(ClassTableTest, RefusesBadArguments) {
  // Starts at a value other than zero, so the check below shows that the refused call cleared it.
  DWORD cookie = 5;
  EXPECT_EQ(CoRegisterClassObject(kValueClassId, nullptr, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            E_INVALIDARG);
  EXPECT_EQ(cookie, 0u);
  void* out = nullptr;
  EXPECT_EQ(CoGetClassObject(kValueClassId, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, &out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoGetClassObject(kValueClassId, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ClassTableTest, ClassObjectIsAskedForTheInterface) {
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kValueClassId, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  void* out = &census;
  // The class is found, but its class object is a factory without this interface, so the error
  // differs from that for an unregistered class.
  EXPECT_EQ(CoGetClassObject(kValueClassId, CLSCTX_LOCAL_SERVER, nullptr, IValue::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
}

// Does without the fixture, whose apartment would already be initialised and make the first call
// return S_FALSE.
TEST(Apartment, InitializeCountsItsCalls) {
  EXPECT_FALSE(IsComInitialized());
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  EXPECT_TRUE(IsComInitialized());
  CoUninitialize();
  EXPECT_FALSE(IsComInitialized());
}

}  // namespace
