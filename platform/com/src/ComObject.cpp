/*
 * Reference counting and interface lookup for COM objects, along two paths. Calls made through the
 * object's own interfaces go to the outer object when there is one, otherwise to the
 * non-delegating functions; calls through the inner unknown reach the non-delegating functions in
 * either case. While the object is aggregated, m_refCount therefore counts only references held
 * through the inner unknown, and the object deletes itself when that count falls to zero.
 */
#include "platform/com/ComObject.h"

#include "platform/com/ComServer.h"

namespace platform::com {

TComObject::TComObject(IUnknown* outer) : m_outer(outer) { TComServer::Instance().CountObject(true); }

TComObject::~TComObject() { TComServer::Instance().CountObject(false); }

IUnknown* TComObject::Controller() { return m_outer ? m_outer : &m_inner; }

HRESULT QB_STDCALL TComObject::QueryInterface(const IID& iid, void** object) {
  return m_outer ? m_outer->QueryInterface(iid, object) : NonDelegatingQueryInterface(iid, object);
}

ULONG QB_STDCALL TComObject::AddRef() { return m_outer ? m_outer->AddRef() : NonDelegatingAddRef(); }

ULONG QB_STDCALL TComObject::Release() { return m_outer ? m_outer->Release() : NonDelegatingRelease(); }

HRESULT QB_STDCALL TComObject::InterfaceSupportsErrorInfo(const IID& iid) {
  return FindOwnInterface(iid) ? S_OK : S_FALSE;
}

void* TComObject::FindOwnInterface(const IID&) { return nullptr; }

HRESULT TComObject::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown) {
    *object = &m_inner;
    // Counted on this object even when it is aggregated: the pointer handed out is the inner
    // unknown, whose Release lowers m_refCount, whereas AddRef would raise the outer object's
    // count.
    NonDelegatingAddRef();
    return S_OK;
  }
  void* found = iid == IID_ISupportErrorInfo ? static_cast<ISupportErrorInfo*>(this) : FindOwnInterface(iid);
  *object = found;
  if (!found) return E_NOINTERFACE;
  // An interface handed out is a reference on the controlling object.
  AddRef();
  return S_OK;
}

ULONG TComObject::NonDelegatingAddRef() { return ++m_refCount; }

ULONG TComObject::NonDelegatingRelease() {
  const ULONG left = --m_refCount;
  if (left == 0) delete this;
  return left;
}

HRESULT QB_STDCALL TComObject::NonDelegatingUnknown::QueryInterface(const IID& iid, void** object) {
  return m_owner.NonDelegatingQueryInterface(iid, object);
}

ULONG QB_STDCALL TComObject::NonDelegatingUnknown::AddRef() { return m_owner.NonDelegatingAddRef(); }

ULONG QB_STDCALL TComObject::NonDelegatingUnknown::Release() { return m_owner.NonDelegatingRelease(); }

}  // namespace platform::com
