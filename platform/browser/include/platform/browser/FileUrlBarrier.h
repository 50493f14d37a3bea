#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/browser/CaseInsensitivePath.h"

namespace platform::browser {

// The local path the engine's file loader opens for a file: URL. The loader
// takes the parsed address's path, decodes every "%XX" escape once ("%2F"
// becomes a separator, "%00" a zero byte, "%5C" a backslash) and opens the
// result, where "." and ".." are taken by name. Nothing when the URL is not
// a file: URL of this machine (a host other than localhost) or when it holds
// anything the check would have to guess at: a zero byte or bytes that are
// not UTF-8 once decoded, or a character no parsed address holds (blanks,
// control bytes, backslashes, bytes beyond ASCII).
std::optional<std::string> EngineFilePath(std::string_view url);

// True when the URL's scheme is file, in any letter case.
bool IsFileUrl(std::string_view url);

// What the web process does with one request of a page.
struct FileRequestDecision {
  enum class Verdict {
    kPass,     // not ours to judge: the engine's own rules apply
    kRefuse,   // never sent
    kOpen,     // a file of the page's book folder
  };
  Verdict verdict = Verdict::kPass;
  // kOpen: the file on disk when the request names it in another letter
  // case; empty when the request goes as it is.
  std::string movedTo;
  // kOpen with movedTo: the query and fragment of the request, to keep.
  std::string rest;
};

// Keeps the pages of the book folders inside their folder. A page whose own
// file lies in one of them reads files of that folder only, however their
// names are spelt, and finds them in any letter case; a file: page whose
// address cannot be read reads no file at all. Other pages are left to the
// engine. Until the book folders are first given, no folder is known to
// be outside every book, so a file: page reads no file: the barrier fails
// closed when the folders are late or never come.
class FileUrlBarrier {
 public:
  // The book folders, absolute paths; names looked up before in a folder
  // that stays are kept.
  void SetRoots(const std::vector<std::string>& roots);

  FileRequestDecision Decide(std::string_view pageUrl, std::string_view requestUrl);

 private:
  CaseInsensitiveTree* TreeHolding(const std::string& path);

  // Root folder -> its name table.
  std::map<std::string, CaseInsensitiveTree> m_roots;
  bool m_rootsKnown = false;
};

}  // namespace platform::browser
