// Our own class table on Linux, where no other process and no registry
// take part: what it answers beyond what every class table does.
#include "ClassTableFixture.h"

using namespace comtest;

namespace {

TEST_F(ClassTableTest, HoldsExactlyOneReferenceAndMatchesTheContext) {
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kValueClassId, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  EXPECT_EQ(factory->RefCount(), 2u);
  // A context that shares no bit with the registration's finds nothing.
  EXPECT_EQ(ValueMadeByClassObject(CLSCTX_INPROC_SERVER), -1);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory->RefCount(), 1u);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
}

TEST_F(ClassTableTest, NewestRegistrationOfAClassWins) {
  DWORD first = 0, second = 0;
  ASSERT_EQ(CoRegisterClassObject(kValueClassId, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &first), S_OK);
  ASSERT_EQ(CoRegisterClassObject(kValueClassId, newer.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &second), S_OK);
  EXPECT_EQ(ValueMadeByClassObject(CLSCTX_LOCAL_SERVER), 2);
  ASSERT_EQ(CoRevokeClassObject(second), S_OK);
  EXPECT_EQ(ValueMadeByClassObject(CLSCTX_LOCAL_SERVER), 1);
  ASSERT_EQ(CoRevokeClassObject(first), S_OK);
}

}  // namespace
