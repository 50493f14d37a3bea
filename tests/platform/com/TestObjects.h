#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ComObjectFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfacedObject.h"

namespace comtest {

using namespace platform::com;

// A small interface of the tests' own.
class IValue : public IUnknown {
 public:
  static constexpr IID kIid{0x5A1E0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
  using Parent = IUnknown;
  virtual int QB_STDCALL Value() = 0;

 protected:
  ~IValue() = default;
};

// An interface only the outer object of an aggregate has.
class IOuterOnly : public IUnknown {
 public:
  static constexpr IID kIid{0x5A1E0002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
  using Parent = IUnknown;
  virtual int QB_STDCALL Marker() = 0;

 protected:
  ~IOuterOnly() = default;
};

inline constexpr CLSID kValueClassId{0x5A1E0100, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// Counts how many instances were made and destroyed.
struct Census {
  int made = 0;
  int destroyed = 0;
};

class TValueObject final : public TComObjectImpl<IValue> {
 public:
  TValueObject(IUnknown* outer, Census& census, int value) : TComObjectImpl(outer), m_census(census), m_value(value) {
    ++m_census.made;
  }
  int QB_STDCALL Value() override { return m_value; }

 private:
  ~TValueObject() override { ++m_census.destroyed; }
  Census& m_census;
  int m_value;
};

inline ComPtr<TComObjectFactory> MakeValueFactory(Census& census, int value = 7) {
  return ComPtr<TComObjectFactory>(new TComObjectFactory(
      kValueClassId, "Value", "Value object", Instancing::MultiInstance, ThreadingModel::Apartment,
      [&census, value](IUnknown* outer) -> TComObject* { return new TValueObject(outer, census, value); }));
}

// A plain object that tells when it goes, for counting references.
class TCounted final : public TInterfacedObject<IValue> {
 public:
  explicit TCounted(bool& destroyed) : m_destroyed(destroyed) {}
  int QB_STDCALL Value() override { return 1; }

 private:
  ~TCounted() override { m_destroyed = true; }
  bool& m_destroyed;
};

// The outer object of an aggregate: it answers IOuterOnly itself and hands
// everything else to the inner object it keeps.
class TOuter final : public TInterfacedObject<IOuterOnly> {
 public:
  HRESULT QB_STDCALL QueryInterface(const IID& iid, void** object) override {
    const HRESULT own = TInterfacedObject::QueryInterface(iid, object);
    if (own == S_OK || !m_inner) return own;
    return m_inner->QueryInterface(iid, object);
  }
  int QB_STDCALL Marker() override { return 42; }
  void SetInner(IUnknown* inner) { m_inner = inner; }

 private:
  IUnknown* m_inner = nullptr;
};

}  // namespace comtest
