#pragma once

#include "platform/com/InterfaceList.h"
#include "platform/com/Unknown.h"

namespace platform::com {

// The base of the program's COM classes: reference counting, aggregation by
// an outer object and QueryInterface for IUnknown, ISupportErrorInfo and the
// object's own interfaces. Every living instance counts as a live object of
// the COM server.
//
// Made with an outer (controlling) object, the instance's IUnknown
// operations on every one of its interfaces go to the outer object, and the
// outer object keeps the instance through the separate, non-delegating
// InnerUnknown(). Without one, the inner unknown is the instance's identity.
class TComObject : public ISupportErrorInfo {
 public:
  HRESULT QB_STDCALL QueryInterface(const IID& iid, void** object) override;
  ULONG QB_STDCALL AddRef() override;
  ULONG QB_STDCALL Release() override;
  HRESULT QB_STDCALL InterfaceSupportsErrorInfo(const IID& iid) override;

  // The outer object when aggregated, else the inner unknown.
  IUnknown* Controller();
  IUnknown* InnerUnknown() { return &m_inner; }
  bool IsAggregated() const { return m_outer != nullptr; }
  ULONG RefCount() const { return m_refCount; }

 protected:
  explicit TComObject(IUnknown* outer = nullptr);
  virtual ~TComObject();
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  // The object's own interfaces beyond IUnknown and ISupportErrorInfo.
  virtual void* FindOwnInterface(const IID& iid);

 private:
  class NonDelegatingUnknown final : public IUnknown {
   public:
    explicit NonDelegatingUnknown(TComObject& owner) : m_owner(owner) {}
    HRESULT QB_STDCALL QueryInterface(const IID& iid, void** object) override;
    ULONG QB_STDCALL AddRef() override;
    ULONG QB_STDCALL Release() override;

   private:
    TComObject& m_owner;
  };

  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object);
  ULONG NonDelegatingAddRef();
  ULONG NonDelegatingRelease();

  NonDelegatingUnknown m_inner{*this};
  IUnknown* m_outer;
  ULONG m_refCount = 0;
};

// TComObject implementing Interfaces; a class derives from it and overrides
// the interfaces' operations. Its IUnknown operations are those of the base.
template <class... Interfaces>
class TComObjectImpl : public TComObject, public Interfaces... {
 public:
  HRESULT QB_STDCALL QueryInterface(const IID& iid, void** object) override {
    return TComObject::QueryInterface(iid, object);
  }
  ULONG QB_STDCALL AddRef() override { return TComObject::AddRef(); }
  ULONG QB_STDCALL Release() override { return TComObject::Release(); }

 protected:
  explicit TComObjectImpl(IUnknown* outer = nullptr) : TComObject(outer) {}

  void* FindOwnInterface(const IID& iid) override { return FindDeclaredInterface<Interfaces...>(this, iid); }
};

}  // namespace platform::com
