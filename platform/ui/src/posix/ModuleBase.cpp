/*
 * Asks dladdr which loaded module holds the address and returns its base.
 */
#include "ModuleBase.h"

#include <dlfcn.h>

namespace platform::ui {

std::uintptr_t ModuleBaseOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fbase) return 0;
  return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

}  // namespace platform::ui
