#pragma once

#include "platform/com/InterfaceList.h"
#include "platform/com/Unknown.h"

namespace platform::com {

// A plain reference-counted object implementing Interfaces: no aggregation,
// not counted among the server's live objects. It starts with no reference;
// the first ComPtr that takes it holds the first one, and the last Release
// destroys it.
template <class First, class... Rest>
class TInterfacedObject : public First, public Rest... {
 public:
  HRESULT QB_STDCALL QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    void* found = iid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<First*>(this))
                                      : FindAnyInterface<First, Rest...>(this, iid);
    *object = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG QB_STDCALL AddRef() override { return ++m_refCount; }
  ULONG QB_STDCALL Release() override {
    const ULONG left = --m_refCount;
    if (left == 0) delete this;
    return left;
  }
  ULONG RefCount() const { return m_refCount; }

 protected:
  TInterfacedObject() = default;
  virtual ~TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

 private:
  ULONG m_refCount = 0;
};

}  // namespace platform::com
