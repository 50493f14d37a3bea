#include "platform/browser/FileUrlBarrier.h"

#include <filesystem>
#include <system_error>

#include "platform/system/Paths.h"
#include "platform/system/Text.h"

namespace platform::browser {

namespace {

// A parsed address holds printable ASCII only; the parser turns a
// backslash of a file: URL into a separator, which a URL given here in
// that form would leave to guessing.
bool ParsedAddressCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F && c != '\\';
}

// "." and ".." taken by name, repeated separators as one; ".." at the top
// stays at the top, as it does for the system.
std::string NormalizedAbsolute(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::path(path), error);
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(path), error));
}

}  // namespace

bool IsFileUrl(std::string_view url) {
  return url.size() >= 5 && platform::system::SameTextAscii(url.substr(0, 5), "file:");
}

std::optional<std::string> EngineFilePath(std::string_view url) {
  if (!IsFileUrl(url)) return std::nullopt;
  std::string_view rest = url.substr(5);
  rest = rest.substr(0, rest.find_first_of("?#"));
  for (const char c : rest)
    if (!ParsedAddressCharacter(c)) return std::nullopt;
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !platform::system::SameTextAscii(host, "localhost")) return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  // Every "%XX" with two hex digits decoded once; any other "%" stays,
  // as the engine leaves it.
  const std::string decoded = platform::system::DecodeUrlEscapes(rest);
  // The engine would end the name at a zero byte, or read nothing from
  // bytes that are not text; neither is judged here.
  if (decoded.find('\0') != std::string::npos || !platform::system::IsValidUtf8(decoded)) return std::nullopt;
  return NormalizedAbsolute(decoded);
}

void FileUrlBarrier::SetRoots(const std::vector<std::string>& roots) {
  std::map<std::string, CaseInsensitiveTree> taken;
  for (const auto& root : roots) {
    CaseInsensitiveTree tree(root);
    if (tree.Root().empty() || tree.Root().front() != '/') continue;
    auto known = m_roots.find(tree.Root());
    if (known != m_roots.end()) tree = std::move(known->second);
    std::string key = tree.Root();
    taken.emplace(std::move(key), std::move(tree));
  }
  m_roots = std::move(taken);
  m_rootsKnown = true;
}

CaseInsensitiveTree* FileUrlBarrier::TreeHolding(const std::string& path) {
  for (auto& [root, tree] : m_roots)
    if (IsUnderRoot(root, path)) return &tree;
  return nullptr;
}

FileRequestDecision FileUrlBarrier::Decide(std::string_view pageUrl, std::string_view requestUrl) {
  using Verdict = FileRequestDecision::Verdict;
  if (!IsFileUrl(pageUrl) || !IsFileUrl(requestUrl)) return {};
  if (!m_rootsKnown) return {Verdict::kRefuse, {}, {}};
  if (m_roots.empty()) return {};
  const auto pagePath = EngineFilePath(pageUrl);
  // A file: page whose own file is not known might be any book's.
  if (!pagePath) return {Verdict::kRefuse, {}, {}};
  CaseInsensitiveTree* book = TreeHolding(*pagePath);
  if (!book) return {};
  const auto path = EngineFilePath(requestUrl);
  if (!path || !IsUnderRoot(book->Root(), *path) || IsFolder(*path)) return {Verdict::kRefuse, {}, {}};
  // The page's own document is named by the view process already, and the
  // engine ends a web process that moves it.
  if (requestUrl == pageUrl || Exists(*path)) return {Verdict::kOpen, {}, {}};
  const auto found = book->Resolve(*path);
  if (!found || !IsUnderRoot(book->Root(), *found)) return {Verdict::kOpen, {}, {}};
  if (IsFolder(*found)) return {Verdict::kRefuse, {}, {}};
  const size_t restStart = requestUrl.find_first_of("?#");
  return {Verdict::kOpen, *found,
          restStart == std::string_view::npos ? std::string() : std::string(requestUrl.substr(restStart))};
}

}  // namespace platform::browser
