/*
 * Swaps the scheme of a URL between its public and private form. Pairs are tried in the order they
 * were added, and the first match wins.
 */
#include "platform/browser/SchemeMap.h"

#include "platform/browser/BrowserUrl.h"

namespace platform::browser {

void SchemeMap::Add(std::string publicScheme, std::string privateScheme) {
  m_pairs.emplace_back(std::move(publicScheme), std::move(privateScheme));
}

std::optional<std::string> SchemeMap::ToPrivate(const std::string& url) const {
  for (const auto& [publicScheme, privateScheme] : m_pairs)
    if (HasScheme(url, publicScheme)) return privateScheme + url.substr(publicScheme.size());
  return std::nullopt;
}

std::optional<std::string> SchemeMap::ToPublic(const std::string& url) const {
  for (const auto& [publicScheme, privateScheme] : m_pairs)
    if (HasScheme(url, privateScheme)) return publicScheme + url.substr(privateScheme.size());
  return std::nullopt;
}

std::string SchemeMap::Public(const std::string& url) const {
  auto mapped = ToPublic(url);
  return mapped ? *mapped : url;
}

}  // namespace platform::browser
