#pragma once

#include "platform/browser/RequestRouter.h"

namespace platform::browser::urlmon {

// Routes http requests through the process's URL moniker session: the
// namespace handler registered for http answers, and the session sniffs the
// content type of what it served.
class UrlmonRouter : public HttpRequestRouter {
 public:
  RoutedResponse Route(const std::string& url) override;
};

}  // namespace platform::browser::urlmon
