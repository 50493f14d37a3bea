#include "ModuleBase.h"

#include <windows.h>

namespace platform::ui {

std::uintptr_t ModuleBaseOf(const void* address) {
  HMODULE module = nullptr;
  // A module's handle is the address it is loaded at.
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
    return 0;
  return reinterpret_cast<std::uintptr_t>(module);
}

}  // namespace platform::ui
