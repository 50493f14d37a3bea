#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser/headless/HeadlessWebView.h"
#include "platform/browser/urlmon/UrlmonRouter.h"
#include "platform/ui/Application.h"
#include "platform/ui/headless/HeadlessBackend.h"
#include "reader/TForm1.h"
#include "reader/TForm2.h"
#if defined(_WIN32)
#include "registrytest/PrivateRegistry.h"
#endif
#include "testsupport/TempDir.h"

namespace readertest {

// A 24-bit Windows bitmap file of one colour, with another colour in its
// bottom-left pixel.
std::string SolidBmp(int width, int height, unsigned rgb, unsigned bottomLeftRgb);

// A book: the given entries (name to content) after a small program part,
// loaded as the self image.
void LoadBook(const std::map<std::string, std::string>& entries);
// The same with the entries in the order given, followed by raw bytes
// (entries the writer would refuse, made with archive::RawEntry).
void LoadBookInOrder(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& tail = {});
// The settings entry's text from INI lines.
std::string Settings(const std::vector<std::string>& lines);

// The reader window on the headless back end with the headless browser,
// which loads http through the process's URL moniker session, so the real
// handler serves the book. The handler's class is registered as at start.
class ReaderTest : public ::testing::Test {
 protected:
  static std::string OwnTempFolder(const testsupport::TempDir& dir) {
    std::filesystem::create_directories(dir.Path() / "tmp");
    return (dir.Path() / "tmp").string();
  }

  ReaderTest();
  ~ReaderTest() override;

  // Makes the reader window over the book loaded now; FormCreate runs.
  Unit1::TForm1& CreateReader();
  // Makes the About dialog, as the program does after the reader window.
  Unit2::TForm2& CreateAbout();
  // Destroys the reader window: FormDestroy runs.
  void DestroyReader();
  // Runs everything pending: the browser's loads finish.
  void Settle();

  platform::browser::headless::HeadlessWebView& View();
  platform::ui::headless::HeadlessBackend& Backend() { return *m_backend; }
  const std::vector<platform::ui::TMessageBoxRequest>& Boxes() const { return m_backend->MessageBoxes(); }
  // Whether an http namespace handler is registered in the process.
  static bool NamespaceRegistered();

#if defined(_WIN32)
  // First, so that every key the reader writes lands in the test's own
  // store: the registry is one for the whole Wine prefix, where on Linux
  // each test process has a store file of its own already.
  registrytest::PrivateRegistry m_registry;
#endif
  testsupport::TempDir m_dir;
  // Folder mode writes its pages into a temporary folder of the test's own.
  testsupport::ScopedEnv m_tmpEnv{testsupport::kTempFolderVariable, OwnTempFolder(m_dir)};
  platform::ui::headless::HeadlessBackend* m_backend = nullptr;
  std::unique_ptr<platform::ui::TApplication> m_app;
  platform::browser::urlmon::UrlmonRouter m_router;
  Unit1::TForm1* m_form = nullptr;
  platform::browser::headless::HeadlessWebView* m_view = nullptr;
};

}  // namespace readertest
