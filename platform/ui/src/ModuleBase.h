#pragma once

#include <cstdint>

namespace platform::ui {

// Where the loaded module holding the code address begins; 0 when the
// system cannot say.
std::uintptr_t ModuleBaseOf(const void* address);

}  // namespace platform::ui
