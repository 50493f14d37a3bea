#include "ReaderFixture.h"

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComServer.h"
#include "platform/urlmon/InternetSession.h"
#include "reader/ReaderState.h"

namespace readertest {
namespace {

void PutLe(std::string& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string SolidBmp(int width, int height, unsigned rgb, unsigned bottomLeftRgb) {
  const int rowBytes = (width * 3 + 3) & ~3;
  const unsigned imageSize = static_cast<unsigned>(rowBytes * height);
  std::string bmp = "BM";
  PutLe(bmp, 54 + imageSize, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 54, 4);
  PutLe(bmp, 40, 4);
  PutLe(bmp, static_cast<unsigned>(width), 4);
  PutLe(bmp, static_cast<unsigned>(height), 4);
  PutLe(bmp, 1, 2);
  PutLe(bmp, 24, 2);
  PutLe(bmp, 0, 4);
  PutLe(bmp, imageSize, 4);
  PutLe(bmp, 2835, 4);
  PutLe(bmp, 2835, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 0, 4);
  // Rows are stored bottom row first: the first pixel is the bottom-left one.
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const unsigned c = (x == 0 && y == 0) ? bottomLeftRgb : rgb;
      row.push_back(static_cast<char>(c & 0xFF));
      row.push_back(static_cast<char>((c >> 8) & 0xFF));
      row.push_back(static_cast<char>((c >> 16) & 0xFF));
    }
    row.resize(static_cast<std::size_t>(rowBytes), '\0');
    bmp += row;
  }
  return bmp;
}

void LoadBook(const std::map<std::string, std::string>& entries) {
  archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
  for (const auto& [name, content] : entries) writer.Add(name, content);
  SimExe::SetSelfImage(writer.Finish());
}

std::string Settings(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

ReaderTest::ReaderTest() {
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
    auto view = std::make_unique<platform::browser::headless::HeadlessWebView>(
        &m_router, [this](std::function<void()> task) { m_backend->Post(std::move(task)); });
    m_view = view.get();
    return view;
  });
  return *m_form;
}

void ReaderTest::DestroyReader() {
  if (m_form && m_app->HasForm(m_form)) m_app->DestroyForm(m_form);
  m_form = nullptr;
  m_view = nullptr;
}

void ReaderTest::Settle() {
  for (int round = 0; round < 1000 && m_backend->PendingCount() > 0; ++round) m_app->ProcessMessages();
}

platform::browser::headless::HeadlessWebView& ReaderTest::View() {
  if (!m_view) throw std::logic_error("the reader has no browser");
  return *m_view;
}

bool ReaderTest::NamespaceRegistered() { return platform::urlmon::FindNameSpaceHandler(u"http").has_value(); }

}  // namespace readertest
