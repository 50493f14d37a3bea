/*
 * Builds books as archive images in memory and runs a whole reader over them for each test. A
 * loader installs the image as the self image and must be called before CreateReader, whose window
 * works on the book loaded at that time. The constructor brings up the application, COM, the
 * protocol module and the class server, and the destructor takes the window and these down again,
 * then releases the image. Loads are queued on the headless back end, so a test calls Settle
 * before it looks at a page.
 */
#include "ReaderFixture.h"

#include <cstdint>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComServer.h"
#include "platform/urlmon/InternetSession.h"
#include "reader/ReaderState.h"
#include "testsupport/Bitmap.h"

namespace readertest {
namespace {

// $RRGGBB, as the reader tests write colours, to the $00BBGGRR of bitmap pixels.
std::uint32_t BgrOf(unsigned rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

}  // namespace

std::string SolidBmp(int width, int height, unsigned rgb, unsigned bottomLeftRgb) {
  // BgrOf swaps the outer bytes: 0x112233 becomes 0x332211.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, BgrOf(rgb));
  // Pixels run from the top row; the bottom-left one starts the last row.
  if (!pixels.empty()) pixels[static_cast<std::size_t>(height - 1) * width] = BgrOf(bottomLeftRgb);
  return testsupport::MakeBmp(width, height, pixels);
}

void LoadBook(const std::map<std::string, std::string>& entries) {
  // The zero byte is added as a separate string, because a literal holding it would be cut off
  // there.
  archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
  for (const auto& [name, content] : entries) writer.Add(name, content);
  SimExe::SetSelfImage(writer.Finish());
}

void LoadBookInOrder(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& tail) {
  archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
  for (const auto& [name, content] : entries) writer.Add(name, content);
  // The tail is appended after Finish, so its bytes reach the image unchanged.
  SimExe::SetSelfImage(writer.Finish() + tail);
}

std::string Settings(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

ReaderTest::ReaderTest() {
  // The plain pointer is taken before the application takes ownership, and is valid only while
  // m_app lives.
  auto backend = std::make_unique<platform::ui::headless::HeadlessBackend>();
  m_backend = backend.get();
  m_app = std::make_unique<platform::ui::TApplication>(std::move(backend));
  platform::com::CoInitialize(nullptr);
  eProtocol::InitializeModule();
  platform::com::TComServer::Instance().Initialize({}, m_dir / "book");
  m_app->SetTitle("");
}

ReaderTest::~ReaderTest() {
  DestroyReader();
  // A registration that the window left in place must not reach the next test.
  platform::urlmon::IInternetSession* rawSession = nullptr;
  platform::urlmon::CoInternetGetSession(0, &rawSession, 0);
  platform::com::ComPtr<platform::urlmon::IInternetSession> session;
  session.Attach(rawSession);
  // Each pass removes one registration. The limit of 16 ends the loop even if one cannot be
  // removed.
  for (int guard = 0; guard < 16 && session.Get(); ++guard) {
    auto handler = platform::urlmon::FindNameSpaceHandler(u"http");
    if (!handler) break;
    session->UnregisterNameSpace(handler->factory.Get(), u"http");
  }
  m_app->DestroyForms();
  Unit1::FinalizeModule();
  eProtocol::FinalizeModule();
  platform::com::TComServer::Instance().Finalize();
  platform::com::CoUninitialize();
  m_app.reset();
  SimExe::ReleaseSelfImage();
}

Unit1::TForm1& ReaderTest::CreateReader() {
  m_form = m_app->CreateForm<Unit1::TForm1>([this](platform::ui::TWinControl&) {
    // The form owns the view, and m_view only observes it. Its tasks go to the back end's queue,
    // where Settle runs them.
    auto view = std::make_unique<platform::browser::headless::HeadlessWebView>(
        &m_router, [this](std::function<void()> task) { m_backend->Post(std::move(task)); });
    m_view = view.get();
    return view;
  });
  return *m_form;
}

Unit2::TForm2& ReaderTest::CreateAbout() { return *m_app->CreateForm<Unit2::TForm2>(); }

void ReaderTest::DestroyReader() {
  // HasForm guards against a window that the application has already destroyed.
  if (m_form && m_app->HasForm(m_form)) m_app->DestroyForm(m_form);
  m_form = nullptr;
  m_view = nullptr;
}

void ReaderTest::Settle() {
  // The limit keeps work that posts itself again from hanging a test.
  for (int round = 0; round < 1000 && m_backend->PendingCount() > 0; ++round) m_app->ProcessMessages();
}

platform::browser::headless::HeadlessWebView& ReaderTest::View() {
  if (!m_view) throw std::logic_error("the reader has no browser");
  return *m_view;
}

bool ReaderTest::NamespaceRegistered() { return platform::urlmon::FindNameSpaceHandler(u"http").has_value(); }

}  // namespace readertest
