#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "platform/com/Unknown.h"

namespace platform::com {

// Holds exactly one reference to an interface and releases it exactly once.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a reference of its own; the caller keeps its own.
  explicit ComPtr(T* pointer) : m_pointer(pointer) {
    if (m_pointer) m_pointer->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.m_pointer) {}
  ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    // The new reference is taken before the old one goes, so that assigning
    // an object to itself (or to an object it keeps alive) is safe.
    if (other.m_pointer) other.m_pointer->AddRef();
    T* old = std::exchange(m_pointer, other.m_pointer);
    if (old) old->Release();
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != std::addressof(other)) {
      T* old = std::exchange(m_pointer, std::exchange(other.m_pointer, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Adopts a reference the caller owns, without taking another one.
  void Attach(T* pointer) {
    T* old = std::exchange(m_pointer, pointer);
    if (old) old->Release();
  }
  // Hands the reference over to the caller, who must release it.
  [[nodiscard]] T* Detach() { return std::exchange(m_pointer, nullptr); }

  void Reset() {
    if (T* old = std::exchange(m_pointer, nullptr)) old->Release();
  }

  T* Get() const { return m_pointer; }
  T* operator->() const { return m_pointer; }
  T& operator*() const { return *m_pointer; }
  explicit operator bool() const { return m_pointer != nullptr; }

  // For out parameters: the reference held so far is released first, so a
  // call that fills the pointer never leaks the old one.
  T** operator&() { return ReleaseAndGetAddressOf(); }
  T** ReleaseAndGetAddressOf() {
    Reset();
    return &m_pointer;
  }
  // The same, typed for calls that take an interface id and a void** out.
  void** ReleaseAndGetVoidAddress() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

  // Asks the object for another of its interfaces.
  template <class U>
  HRESULT As(ComPtr<U>& out, const IID& iid = U::kIid) const {
    if (!m_pointer) {
      out.Reset();
      return E_POINTER;
    }
    return m_pointer->QueryInterface(iid, out.ReleaseAndGetVoidAddress());
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_pointer == b.m_pointer; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.m_pointer == nullptr; }

 private:
  T* m_pointer = nullptr;
};

}  // namespace platform::com
