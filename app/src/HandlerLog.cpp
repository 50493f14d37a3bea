#include "app/HandlerLog.h"

#include <cstdio>
#include <memory>

#include "display/BookNamespace.h"

namespace app {

bool LogServedPages(const std::string& file) {
  if (file.empty()) {
    eProtocol::SetServedObserver(nullptr);
    return true;
  }
  std::shared_ptr<std::FILE> log(std::fopen(file.c_str(), "ab"), [](std::FILE* opened) {
    if (opened) std::fclose(opened);
  });
  if (!log) return false;
  eProtocol::SetServedObserver([log](const std::string& url, std::size_t bytes) {
    // Each line reaches the file at once: the program may be ended any time.
    std::fprintf(log.get(), "%s %zu\n", url.c_str(), bytes);
    std::fflush(log.get());
  });
  return true;
}

}  // namespace app
