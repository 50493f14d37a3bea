#pragma once

#include <string>

#include "platform/browser/Result.h"
#include "platform/system/Exception.h"

namespace display {

// A failure code the browser control answered to a navigation, history,
// reload, stop, busy or location request.
class EWebBrowserError : public platform::system::Exception {
 public:
  explicit EWebBrowserError(platform::browser::HResult code);
  const char* ClassName() const noexcept override { return "EWebBrowserError"; }
  platform::browser::HResult Code() const { return m_code; }

  // The message shown for a code: the platform's text for the common ones,
  // else the code in hexadecimal.
  static std::string MessageFor(platform::browser::HResult code);

 private:
  platform::browser::HResult m_code;
};

}  // namespace display
