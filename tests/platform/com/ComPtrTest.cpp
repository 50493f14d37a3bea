/*
 * Checks the reference counting of ComPtr with counted objects that set a bool when they are
 * destroyed. A TCounted starts with no reference, so the first ComPtr that takes it brings the
 * count to 1. The tests then follow the count or the flag through copies, moves, assignment and
 * out parameters, and the last one looks at the results of interface queries.
 */
#include <gtest/gtest.h>

#include "TestObjects.h"
#include "platform/com/ComPtr.h"

using namespace comtest;

namespace {

// Fills an out parameter the way an interface call does: one new reference.
void HandOut(TCounted* object, IValue** out) {
  object->AddRef();
  *out = object;
}

TEST(ComPtr, HoldsOneReferenceAndReleasesItOnce) {
  bool destroyed = false;
  auto* object = new TCounted(destroyed);
  {
    ComPtr<IValue> held(object);
    EXPECT_EQ(object->RefCount(), 1u);
    ComPtr<IValue> copy = held;
    EXPECT_EQ(object->RefCount(), 2u);
    ComPtr<IValue> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(object->RefCount(), 2u);
  }
  EXPECT_TRUE(destroyed);
}

TEST(ComPtr, AttachAdoptsAndDetachHandsOver) {
  bool destroyed = false;
  auto* object = new TCounted(destroyed);
  // Attach adds no reference of its own, so the one it adopts is taken here: the count goes from 0
  // to 1 and stays there.
  object->AddRef();
  ComPtr<IValue> held;
  held.Attach(object);
  EXPECT_EQ(object->RefCount(), 1u);
  IValue* raw = held.Detach();
  EXPECT_FALSE(held);
  EXPECT_EQ(object->RefCount(), 1u);
  EXPECT_FALSE(destroyed);
  raw->Release();
  EXPECT_TRUE(destroyed);
}

TEST(ComPtr, AssignmentReleasesTheOldReference) {
  bool firstGone = false, secondGone = false;
  ComPtr<IValue> held(new TCounted(firstGone));
  ComPtr<IValue> other(new TCounted(secondGone));
  held = other;
  EXPECT_TRUE(firstGone);
  EXPECT_FALSE(secondGone);
  // The second object has two references here, so one lost by self-assignment would show only
  // below, when clearing other would destroy it.
  held = held;
  EXPECT_FALSE(secondGone);
  other = nullptr;
  EXPECT_FALSE(secondGone);
  // other is already empty, so moving it in leaves held empty and drops the last reference.
  held = std::move(other);
  EXPECT_TRUE(secondGone);
}

TEST(ComPtr, AddressOfReleasesTheHeldReferenceFirst) {
  bool firstGone = false, secondGone = false;
  ComPtr<IValue> held(new TCounted(firstGone));
  auto* second = new TCounted(secondGone);
  ComPtr<IValue> keep(second);
  // &held lets go of the first object before HandOut stores the second; a plain overwrite would
  // leak that reference.
  HandOut(second, &held);
  EXPECT_TRUE(firstGone);
  EXPECT_EQ(held.Get(), second);
  EXPECT_EQ(second->RefCount(), 2u);
  keep.Reset();
  held.Reset();
  EXPECT_TRUE(secondGone);
}

TEST(ComPtr, AsAsksForAnotherInterface) {
  bool destroyed = false;
  ComPtr<IValue> held(new TCounted(destroyed));
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(held.As(unknown), S_OK);
  ComPtr<IOuterOnly> missing;
  EXPECT_EQ(held.As(missing), E_NOINTERFACE);
  EXPECT_FALSE(missing);
  ComPtr<IValue> empty;
  // An empty pointer has no object to ask. The failed query also clears its target, which still
  // held the object from the query above.
  EXPECT_EQ(empty.As(unknown), E_POINTER);
  EXPECT_FALSE(unknown);
}

}  // namespace
