#pragma once

#include <windows.h>
#include <oaidl.h>

namespace platform::browser::wincontrol {

// A dispatch interface called by number alone: the control calls its sink
// and its site's ambient properties by their dispatch ids, never by name,
// and asks for no type information.
class NamelessDispatch : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

 protected:
  ~NamelessDispatch() = default;
};

}  // namespace platform::browser::wincontrol
