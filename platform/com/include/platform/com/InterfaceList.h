#pragma once

#include <type_traits>

#include "platform/com/Unknown.h"

namespace platform::com {

// Finds the interface iid among I and the interfaces I extends (each
// interface names the one it extends as Parent); nullptr when none matches.
template <class I, class Object>
void* FindInterface(Object* object, const IID& iid) {
  if (iid == I::kIid) return static_cast<I*>(object);
  if constexpr (requires { typename I::Parent; }) {
    using Parent = typename I::Parent;
    if constexpr (!std::is_same_v<Parent, IUnknown>) {
      return FindInterface<Parent>(static_cast<Parent*>(static_cast<I*>(object)), iid);
    }
  }
  return nullptr;
}

template <class... Interfaces, class Object>
void* FindAnyInterface(Object* object, const IID& iid) {
  void* found = nullptr;
  ((found = found ? found : FindInterface<Interfaces>(object, iid)), ...);
  return found;
}

// Finds the interface iid among the listed interfaces themselves, not the
// ones they extend: a COM class answers exactly what it declares.
template <class... Interfaces, class Object>
void* FindDeclaredInterface(Object* object, const IID& iid) {
  void* found = nullptr;
  ((found = found ? found : (iid == Interfaces::kIid ? static_cast<Interfaces*>(object) : nullptr)), ...);
  return found;
}

}  // namespace platform::com
