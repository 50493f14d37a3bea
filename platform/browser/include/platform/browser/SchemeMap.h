#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::browser {

// Pairs of a public scheme (what the reader asks for and sees) and the
// private scheme an engine loads it under. Only the scheme changes: host,
// path and query stay exactly as written, so relative references inside a
// page loaded under the private scheme resolve back into it.
class SchemeMap {
 public:
  void Add(std::string publicScheme, std::string privateScheme);

  // The private form of a public URL, when its scheme is mapped.
  std::optional<std::string> ToPrivate(const std::string& url) const;
  // The public form of a private URL, when its scheme is mapped.
  std::optional<std::string> ToPublic(const std::string& url) const;
  // The public form when mapped, else the URL unchanged.
  std::string Public(const std::string& url) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_pairs;
};

}  // namespace platform::browser
