#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace wincontroltest {

// What the control did with the test's document objects.
struct DocumentRecord {
  int made = 0;
  int loaded = 0;
  std::wstring loadedUrl;
  int navigated = 0;
  // The commands the documents were given, each as group (empty: the
  // standard group), command, option and the texts of its argument.
  struct Command {
    bool standardGroup = true;
    GUID group{};
    DWORD id = 0;
    DWORD option = 0;
    std::vector<std::wstring> texts;
  };
  std::vector<Command> commands;
};

// A document class of the test's own, made for one content type: while
// the object lives, urlmon makes a document of it for every bind of the
// type, and the document says at once that it is complete. It stands in
// for the HTML engine that this Wine does not have, so that the control
// can finish a navigation. The process sees a classes root of the test's
// own meanwhile (under the current user's key, which the test makes
// private), holding that content type alone.
class TestDocumentClass {
 public:
  TestDocumentClass(DocumentRecord& record, const std::wstring& contentType);
  ~TestDocumentClass();
  bool Registered() const { return m_cookie != 0 && m_typeKey; }

 private:
  DWORD m_cookie = 0;
  HKEY m_root = nullptr;
  bool m_typeKey = false;
};

}  // namespace wincontroltest
