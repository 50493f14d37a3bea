#include "platform/browser/urlmon/UrlmonRouter.h"

#include "platform/browser/BrowserUrl.h"
#include "platform/urlmon/Binding.h"

namespace platform::browser::urlmon {

RoutedResponse UrlmonRouter::Route(const std::string& url) {
  platform::urlmon::BindResult bound = platform::urlmon::BindUrl(Utf8ToUtf16(url));
  RoutedResponse response;
  switch (bound.outcome) {
    case platform::urlmon::BindResult::Outcome::Served:
      response.served = true;
      response.body = std::move(bound.body);
      response.contentType = std::move(bound.contentType);
      break;
    case platform::urlmon::BindResult::Outcome::Failed:
      // The handler took the URL: it must not go to the network, and its
      // failure must not look like a page.
      response.served = true;
      response.failed = true;
      break;
    case platform::urlmon::BindResult::Outcome::UseDefault:
      break;
  }
  return response;
}

}  // namespace platform::browser::urlmon
