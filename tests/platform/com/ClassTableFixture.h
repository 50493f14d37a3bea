#pragma once

#include <gtest/gtest.h>

#include "TestObjects.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"

namespace comtest {

// The class table belongs to the thread's apartment, which ole32 wants
// initialised before anything is registered in it.
struct ComApartment {
  ComApartment() { CoInitialize(nullptr); }
  ~ComApartment() { CoUninitialize(); }
};

struct ClassTableTest : ::testing::Test {
  ComApartment apartment;
  Census census;
  ComPtr<TComObjectFactory> factory = MakeValueFactory(census, 1);
  ComPtr<TComObjectFactory> newer = MakeValueFactory(census, 2);
};

// The value of an instance made by the class object that CoGetClassObject
// finds for kValueClassId in context; -1 when none is found.
inline int ValueMadeByClassObject(DWORD context) {
  ComPtr<IClassFactory> classObject;
  if (CoGetClassObject(kValueClassId, context, nullptr, IID_IClassFactory, classObject.ReleaseAndGetVoidAddress()) !=
      S_OK)
    return -1;
  ComPtr<IValue> value;
  if (classObject->CreateInstance(nullptr, IValue::kIid, value.ReleaseAndGetVoidAddress()) != S_OK) return -2;
  return value->Value();
}

}  // namespace comtest
