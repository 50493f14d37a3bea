/*
 * Checks the life and identity of COM objects made by a class factory: reference counts, interface
 * queries, creation inside an outer object, and the server's count of live objects. A census
 * shared with the factory counts what is made and destroyed, while the fixture notes the live
 * count at the start for later comparison. The layout tests pin the order of the operations in the
 * interfaces' function tables.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "InterfaceSlot.h"
#include "TestObjects.h"
#include "platform/com/Stream.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComServer.h"

using namespace comtest;

namespace {

struct ComObjectTest : ::testing::Test {
  Census census;
  ComPtr<TComObjectFactory> factory = MakeValueFactory(census);
  // Read after the factory is built, as members are initialised in order, so anything counted by
  // then is part of the starting value.
  int liveBefore = TComServer::Instance().ObjectCount();
};

TEST_F(ComObjectTest, InstanceHoldsOneReferenceAndGoesWithItsRelease) {
  // A bare pointer, so that the only references are those the test takes and gives back itself.
  IValue* value = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IValue::kIid, reinterpret_cast<void**>(&value)), S_OK);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Value(), 7);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), liveBefore + 1);
  EXPECT_EQ(value->AddRef(), 2u);
  EXPECT_EQ(value->Release(), 1u);
  EXPECT_EQ(census.destroyed, 0);
  // The last release destroys the object, so the pointer must not be used after this line.
  EXPECT_EQ(value->Release(), 0u);
  EXPECT_EQ(census.destroyed, 1);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), liveBefore);
}

TEST_F(ComObjectTest, QueryInterfaceAnswersItsInterfacesWithOneIdentity) {
  ComPtr<IValue> value;
  ASSERT_EQ(factory->CreateInstance(nullptr, IValue::kIid, value.ReleaseAndGetVoidAddress()), S_OK);
  ComPtr<IUnknown> identity, again;
  ASSERT_EQ(value.As(identity), S_OK);
  ComPtr<ISupportErrorInfo> errorInfo;
  ASSERT_EQ(value.As(errorInfo), S_OK);
  // COM tells objects apart by their IUnknown pointer, so asking through either interface has to
  // give the same address.
  ASSERT_EQ(errorInfo.As(again), S_OK);
  EXPECT_EQ(identity, again);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IValue::kIid), S_OK);
  // S_FALSE is a success code: a caller has to compare with S_OK, as SUCCEEDED would accept both
  // answers.
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IOuterOnly::kIid), S_FALSE);

  ComPtr<IOuterOnly> missing;
  EXPECT_EQ(value.As(missing), E_NOINTERFACE);
  EXPECT_FALSE(missing);
  void* out = &census;
  EXPECT_EQ(value->QueryInterface(IOuterOnly::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(value->QueryInterface(IValue::kIid, nullptr), E_POINTER);
}

TEST_F(ComObjectTest, EveryCreateInstanceMakesANewObject) {
  ComPtr<IValue> first, second;
  ASSERT_EQ(factory->CreateInstance(nullptr, IValue::kIid, first.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IValue::kIid, second.ReleaseAndGetVoidAddress()), S_OK);
  // Both objects are held at once, so the second cannot have been given the address of a freed
  // first.
  EXPECT_NE(first, second);
  EXPECT_EQ(census.made, 2);
}

TEST_F(ComObjectTest, InstanceThatLacksTheInterfaceIsNotKept) {
  void* out = &census;
  EXPECT_EQ(factory->CreateInstance(nullptr, IOuterOnly::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The object is built before it is asked for the interface, so the refusal shows as one made and
  // one destroyed.
  EXPECT_EQ(census.made, 1);
  EXPECT_EQ(census.destroyed, 1);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), liveBefore);
}

TEST_F(ComObjectTest, OuterObjectMayAskOnlyForIUnknown) {
  ComPtr<TOuter> outer(new TOuter);
  void* out = &census;
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IValue::kIid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  // Refused before anything is built. An outer object needs the inner object's own IUnknown, as
  // other interfaces pass their calls to the outer one.
  EXPECT_EQ(census.made, 0);
}

TEST_F(ComObjectTest, AggregatedObjectDelegatesToItsOuterObject) {
  ComPtr<TOuter> outer(new TOuter);
  ComPtr<IUnknown> inner;
  ASSERT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, inner.ReleaseAndGetVoidAddress()), S_OK);
  outer->SetInner(inner.Get());
  // Taken after SetInner, so that only references handed out from here on make a difference.
  const ULONG outerCount = outer->RefCount();

  // The inner unknown answers the object's interfaces; what it hands out
  // counts on the outer object.
  ComPtr<IValue> value;
  ASSERT_EQ(inner.As(value), S_OK);
  EXPECT_EQ(value->Value(), 7);
  EXPECT_EQ(outer->RefCount(), outerCount + 1);

  // Through the aggregated interface, the outer object's interfaces and
  // identity are reached.
  ComPtr<IOuterOnly> outerOnly;
  ASSERT_EQ(value.As(outerOnly), S_OK);
  EXPECT_EQ(outerOnly->Marker(), 42);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(value.As(identity), S_OK);
  // The outer pointer is turned into IUnknown before its address is compared, because a base part
  // may lie at another address than the whole object.
  EXPECT_EQ(static_cast<void*>(identity.Get()), static_cast<void*>(static_cast<IUnknown*>(outer.Get())));

  // All three count on the outer object, so they must go before its count can return to the noted
  // value.
  outerOnly.Reset();
  identity.Reset();
  value.Reset();
  EXPECT_EQ(outer->RefCount(), outerCount);
  EXPECT_EQ(census.destroyed, 0);
  // The outer object gives up the inner one before the test drops its own reference, which is the
  // one that ends the inner object's life.
  outer->SetInner(nullptr);
  inner.Reset();
  EXPECT_EQ(census.destroyed, 1);
}

TEST_F(ComObjectTest, LockServerCountsAsALiveObject) {
  EXPECT_EQ(factory->LockServer(true), S_OK);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), liveBefore + 1);
  EXPECT_EQ(factory->LockServer(false), S_OK);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), liveBefore);
}

#if defined(__GXX_ABI_VERSION)
using comtest::SlotOf;

TEST(InterfaceLayout, IUnknownAndClassFactorySlots) {
  EXPECT_EQ(SlotOf(&IUnknown::QueryInterface), 0);
  EXPECT_EQ(SlotOf(&IUnknown::AddRef), 1);
  EXPECT_EQ(SlotOf(&IUnknown::Release), 2);
  // The three IUnknown operations fill slots 0 to 2, so a derived interface begins at 3.
  EXPECT_EQ(SlotOf(&IClassFactory::CreateInstance), 3);
  EXPECT_EQ(SlotOf(&IClassFactory::LockServer), 4);
}

TEST(InterfaceLayout, StreamSlots) {
  const std::ptrdiff_t slots[] = {SlotOf(&IStream::Read),       SlotOf(&IStream::Write),      SlotOf(&IStream::Seek),
                                  SlotOf(&IStream::SetSize),    SlotOf(&IStream::CopyTo),     SlotOf(&IStream::Commit),
                                  SlotOf(&IStream::Revert),     SlotOf(&IStream::LockRegion), SlotOf(&IStream::UnlockRegion),
                                  SlotOf(&IStream::Stat),       SlotOf(&IStream::Clone)};
  // Read, at index 0, is expected in slot 3 and Clone, at index 10, in slot 13.
  for (std::ptrdiff_t i = 0; i < 11; ++i) EXPECT_EQ(slots[i], i + 3) << "operation " << i;
}
#endif

}  // namespace
