// The bookmark of the last page, kept per user and per book in the key
// store, and what happens when the reader window closes.
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "FolderBookmark.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/system/Folders.h"

#include "platform/registry/Registry.h"
#include "platform/system/CodePage.h"
#include "platform/system/Paths.h"
#include "platform/ui/Application.h"
#include "reader/BookmarkKey.h"
#include "reader/ReaderState.h"
#include "reader/TForm1.h"

namespace Unit1 {

using platform::registry::ERegistryException;
using platform::registry::RootKey;
using platform::registry::TRegistry;
namespace ui = platform::ui;

namespace {

// Opens the reader's own key, creating what is missing.
bool OpenReaderKey(TRegistry& registry) {
  registry.SetRootKey(RootKey::CurrentUser);
  return registry.OpenKey(kSoftwareKey, true) && registry.OpenKey(kReaderKey, true);
}

std::string BookKeyOfThisBook() {
  const settings::TBookSettings& book = ReaderState().bookSettings;
  return BookmarkKeyName(book.title, book.enumber);
}

}  // namespace

std::string BookmarkInThisRunsFolder(const std::string& stored, const std::string& folderPrefix) {
  const std::string path = platform::browser::FilePathFromUrl(stored);
  // Addresses carry "/" separators on every system.
  const std::string temp = platform::system::WithForwardSlashes(platform::system::TempFolderPath());
  if (path.empty() || folderPrefix.empty() || path.rfind(temp, 0) != 0) return stored;
  const std::size_t end = path.find('/', temp.size());
  if (end == std::string::npos) return stored;
  const std::string folder = path.substr(temp.size(), end - temp.size());
  std::error_code error;
  if (folder.rfind("TMP", 0) != 0 || std::filesystem::exists(platform::system::PathFromUtf8(temp + folder), error) || error) return stored;
  const std::size_t tail = stored.find_first_of("?#");
  return platform::browser::UrlFromText(folderPrefix + path.substr(end + 1)) +
         (tail == std::string::npos ? std::string() : stored.substr(tail));
}

void TForm1::doregistry() {
  TRegistry registry;
  // A key store that cannot be used reads as no bookmark: start-up opens
  // the home page.
  const bool open = OpenReaderKey(registry);
  if (open && ReaderState().bookSettings.bookmark) {
    if (registry.OpenKey(BookKeyOfThisBook(), false)) {
      ReaderState().storedBookmark = registry.ReadString(kBookmarkValue);
    }
  }
  registry.CloseKey();
}

void TForm1::bookmarkLAST() {
  TRegistry registry;
  // A store that cannot be used is reported with its own reason.
  registry.OpenStore();
  if (!OpenReaderKey(registry)) {
    throw ERegistryException(std::string("Failed to create key ") + kReaderKey);
  }
  const std::string location = platform::system::WideToAnsi(Browser().LocationURL());
  const std::string bookKey = BookKeyOfThisBook();
  if (!registry.OpenKey(bookKey, true)) throw ERegistryException("Failed to create key " + bookKey);
  registry.WriteString(kBookmarkValue, location);
  registry.CloseKey();
}

void TForm1::FormClose(ui::TObject*, ui::TCloseAction&) {
  const settings::TBookSettings& book = ReaderState().bookSettings;
  if (FeatureIs(27, '1')) Timer1->SetEnabled(false);
  if (book.bookmark) {
    // A bookmark that cannot be saved is reported, and the window closes
    // all the same: a broken key store must not keep the reader open.
    try {
      bookmarkLAST();
    } catch (const std::exception& error) {
      ui::Application().ShowException(error);
    }
  }
  if (!book.close.empty()) ui::Application().ShowMessage(book.close);
}

}  // namespace Unit1
