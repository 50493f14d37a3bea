/*
 * Answers the browser's requests by binding each URL and translating the outcome, while keeping a
 * list of the URLs asked.
 */
#include "BindingRouter.h"

#include "platform/browser/BrowserUrl.h"
#include "platform/urlmon/Binding.h"

namespace protocoltest {

platform::browser::RoutedResponse TBindingRouter::Route(const std::string& url) {
  asked.push_back(url);
  platform::urlmon::BindResult bound = platform::urlmon::BindUrl(platform::browser::Utf8ToUtf16(url));
  platform::browser::RoutedResponse response;
  // A failed binding counts as served too, so a failure sets both flags.
  response.served = bound.outcome != platform::urlmon::BindResult::Outcome::UseDefault;
  response.failed = bound.outcome == platform::urlmon::BindResult::Outcome::Failed;
  response.body = std::move(bound.body);
  response.contentType = std::move(bound.contentType);
  return response;
}

}  // namespace protocoltest
