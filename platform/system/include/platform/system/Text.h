#pragma once

#include <string>

namespace platform::system {

// 8-bit text in the system code page; positions count from 1 where a rule
// says so.
using AnsiString = std::string;
// Wide text, UTF-16.
using WideString = std::u16string;

}  // namespace platform::system
