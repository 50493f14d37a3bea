#pragma once

#include <string>

#include "platform/urlmon/Protocol.h"

namespace platform::urlmon {

// What became of one request offered to the process's namespace handlers.
struct BindResult {
  enum class Outcome {
    // The handler answered; body holds what it delivered.
    Served,
    // No handler took the URL: it goes to the default handler.
    UseDefault,
    // A handler took the URL but failed; result says how.
    Failed,
  };
  Outcome outcome = Outcome::UseDefault;
  std::string body;
  HRESULT result = 0;
  // Sniffed from the body and the name's extension, since handlers report none.
  std::string contentType;
};

// Drives one request through the namespace handler registered for the URL's
// scheme, as the system's URL moniker service does for a browser: the
// handler is made by its factory, started with a sink of ours, read until it
// has delivered everything (also from inside its data report), terminated
// and released.
BindResult BindUrl(const std::u16string& url);

// The scheme of url (the letters before its first ":"), or empty.
std::u16string UrlScheme(const std::u16string& url);

}  // namespace platform::urlmon
