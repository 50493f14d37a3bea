#pragma once

#include <glib-object.h>

#include <utility>

namespace platform::browser::webkit {

// Holds one reference to a GObject and drops it when it goes.
template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller owns.
  explicit GObjectRef(T* object) : m_object(object) {}
  ~GObjectRef() { Reset(); }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  GObjectRef(GObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      Reset();
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }

  T* Get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  void Reset() {
    if (m_object) g_object_unref(m_object);
    m_object = nullptr;
  }

 private:
  T* m_object = nullptr;
};

}  // namespace platform::browser::webkit
