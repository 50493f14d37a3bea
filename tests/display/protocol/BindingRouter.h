#pragma once

#include <string>
#include <vector>

#include "platform/browser/RequestRouter.h"

namespace protocoltest {

// Offers every http URL to the namespace handler through the URL moniker
// binding, as the program's browser does.
class TBindingRouter final : public platform::browser::HttpRequestRouter {
 public:
  platform::browser::RoutedResponse Route(const std::string& url) override;
  std::vector<std::string> asked;
};

}  // namespace protocoltest
