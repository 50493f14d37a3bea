#pragma once

#include <string>

namespace platform::browser {

// What the namespace handler registered for http answered for one URL.
struct RoutedResponse {
  // False: the handler declined, the URL goes to the browser's own network stack.
  bool served = false;
  std::string body;
  // Empty when not known; the back end then lets the engine decide.
  std::string contentType;
  // With served: the handler took the URL but could not answer it.
  bool failed = false;
};

// Offers an http URL to the handler registered for the scheme in this
// process. The web views ask it for every http request before anything
// reaches the network.
class HttpRequestRouter {
 public:
  virtual ~HttpRequestRouter() = default;
  virtual RoutedResponse Route(const std::string& url) = 0;
};

}  // namespace platform::browser
