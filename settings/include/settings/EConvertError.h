#pragma once

#include <string_view>

#include "platform/system/Exception.h"

namespace settings {

// A text that should have been a number (or a colour) and is not:
// "'%s' is not a valid integer value", the text in place of %s.
class EConvertError : public platform::system::Exception {
 public:
  explicit EConvertError(std::string_view text);
  const char* ClassName() const noexcept override { return "EConvertError"; }
};

}  // namespace settings
