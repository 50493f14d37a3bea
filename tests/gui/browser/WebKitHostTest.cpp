// The WebKit view placed by its factory in a form of the window framework
// on GTK: it fills the host's client area, follows the host's size and
// visibility, and shows pages a namespace handler for http serves through
// the URL moniker session. Every wait has a deadline.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "SpinUntil.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/urlmon/UrlmonRouter.h"
#include "platform/browser/webkit/WebKitView.h"
#include "platform/browser/webkit/WebKitViewFactory.h"
#include "platform/com/ComObjectFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/Application.h"
#include "platform/ui/Panel.h"
#include "platform/ui/gtk/GtkBackend.h"
#include "platform/ui/gtk/GtkPeer.h"
#include "platform/urlmon/InternetSession.h"

namespace {

namespace pb = platform::browser;
namespace ui = platform::ui;
using namespace platform::com;
using namespace platform::urlmon;

constexpr double kLoadSeconds = 20;
constexpr std::uint32_t kStripColour = 0x30a050;  // as 0xRRGGBB
constexpr std::uint32_t kPageColour = 0x2040c0;

using guitest::Spin;
using guitest::SpinUntil;

constexpr CLSID kBookHandlerId{0x7B1C0DE5, 0x0012, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12}};

// A namespace handler for http that serves a table of pages on the book
// host and declines everything else.
class TPageProtocol final : public TComObjectImpl<IInternetProtocol> {
 public:
  // Keeps a reference, not a copy, so the map must outlive the handler.
  explicit TPageProtocol(const std::map<std::u16string, std::string>& pages) : m_pages(pages) {}

  // Looks the URL up by its exact spelling. A hit is answered within this call: the body is stored
  // before the sink hears of it, because the sink may start reading from inside ReportData, and
  // ReportResult then ends the request. A miss returns before the sink is touched, which leaves
  // the URL to the default handler.
  HRESULT Start(const char16_t* url, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD, std::uintptr_t) override {
    const auto found = m_pages.find(url);
    if (found == m_pages.end()) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    m_body = found->second;
    const auto size = static_cast<ULONG>(m_body.size());
    sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, size, size);
    sink->ReportResult(S_OK, 0, nullptr);
    return S_OK;
  }
  HRESULT Continue(PROTOCOLDATA*) override { return S_OK; }
  HRESULT Abort(HRESULT, DWORD) override { return S_OK; }
  HRESULT Terminate(DWORD) override { return S_OK; }
  HRESULT Suspend() override { return E_NOTIMPL; }
  HRESULT Resume() override { return E_NOTIMPL; }
  // Hands out the body from m_delivered on. The call that delivers the last byte already answers
  // S_FALSE: a body of 33 bytes read 20 at a time gives 20 with S_OK, then 13 with S_FALSE, and a
  // further call gives 0 with S_FALSE.
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    const std::size_t n = std::min<std::size_t>(count, m_body.size() - m_delivered);
    std::memcpy(buffer, m_body.data() + m_delivered, n);
    m_delivered += n;
    *read = static_cast<ULONG>(n);
    return m_delivered < m_body.size() ? S_OK : S_FALSE;
  }
  HRESULT Seek(std::int64_t, DWORD, std::uint64_t*) override { return E_NOTIMPL; }
  HRESULT LockRequest(DWORD) override { return S_OK; }
  HRESULT UnlockRequest() override { return S_OK; }

 private:
  const std::map<std::u16string, std::string>& m_pages;
  std::string m_body;
  // Stays at or below the body's size, since Read adds at most what is left; the subtraction there
  // cannot wrap.
  std::size_t m_delivered = 0;
};

// A reader-like window: a strip docked on top, the page area below it.
class HostWindow : public ui::TForm {
 public:
  // The strip takes 60 pixels at the top and the host the rest, so at 600 by 400 the host covers
  // 0,60 to 600,400. The rectangle the size test expects is built on this 60.
  HostWindow() {
    SetCaption("Web view host test");
    SetBounds(30, 30, 600, 400);
    strip = Add<ui::TPanel>();
    strip->SetBevelOuter(ui::TBevelCut::bvNone);
    strip->SetHeight(60);
    strip->SetAlign(ui::TAlign::alTop);
    // TColor has red in its low byte, so the outer bytes change places: 0x30a050 becomes 0x50a030.
    strip->SetColor(static_cast<ui::TColor>(((kStripColour & 0xff) << 16) | (kStripColour & 0xff00) |
                                            (kStripColour >> 16)));
    host = Add<ui::TPanel>();
    host->SetBevelOuter(ui::TBevelCut::bvNone);
    host->SetAlign(ui::TAlign::alClient);
  }
  ui::TPanel* strip;
  ui::TPanel* host;
};

class WebKitHostTest : public testing::Test {
 protected:
  // Registers the handler first, so it is in place before a view exists to ask for pages. The form
  // is shown before the factory puts the view into its host, and the wait for mapping means a test
  // body starts with the widget on screen.
  void SetUp() override {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06x", kPageColour);
    pages[u"http://quillbook/index.html"] =
        std::string("<html><head><link rel=stylesheet href=\"style.css\"></head><body><p>page</p></body></html>");
    pages[u"http://quillbook/style.css"] = std::string("body{margin:0;background:") + colour + "}";
    ASSERT_EQ(CoInternetGetSession(0, &session, 0), S_OK);
    ASSERT_EQ(session->RegisterNameSpace(factory.Get(), kBookHandlerId, u"http", 0, nullptr, 0), S_OK);

    app = std::make_unique<ui::TApplication>(std::make_unique<ui::gtk::GtkBackend>());
    form = app->CreateForm<HostWindow>();
    form->Show();
    view = pb::webkit::MakeWebKitViewFactory(router)(*form->host);
    ASSERT_NE(view, nullptr);
    auto* webkitView = dynamic_cast<pb::webkit::WebKitView*>(view.get());
    ASSERT_NE(webkitView, nullptr);
    // A borrowed pointer, good only as long as this view; a test that replaces the view must fetch
    // it again.
    widget = webkitView->Widget();
    pb::WebViewEvents events;
    events.onDocumentComplete = [this](const std::u16string& url) { completed.push_back(pb::Utf16ToUtf8(url)); };
    view->SetEvents(std::move(events));
    ASSERT_TRUE(SpinUntil([this] { return gtk_widget_get_mapped(widget); }, 5));
  }

  // The view goes before the application whose form holds it. This also runs after a failed ASSERT
  // in SetUp, so session can still be null here.
  void TearDown() override {
    view.reset();
    app.reset();
    if (session) session->UnregisterNameSpace(factory.Get(), u"http");
  }

  // Where the view's widget is in the form's client area, and its size.
  ui::TRect ViewGeometry() const {
    // Asks GTK where the widget's own origin lies in the form's container, then adds the allocated
    // size, because TRect holds right and bottom edges, not width and height.
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, ui::gtk::ContainerWidget(*form), 0, 0, &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    return ui::TRect{x, y, x + a.width, y + a.height};
  }

  ui::TRect HostGeometry() const { return form->host->BoundsRect(); }

  // Declared before the factory, whose handlers refer to it, so it is destroyed after it.
  std::map<std::u16string, std::string> pages;
  // Each call of the lambda makes a fresh handler with its own read position; a non-null outer is
  // answered with null, which refuses aggregation.
  ComPtr<TComObjectFactory> factory{new TComObjectFactory(
      kBookHandlerId, "Pages", "Pages", Instancing::MultiInstance, ThreadingModel::Apartment,
      [this](IUnknown* outer) -> TComObject* { return outer ? nullptr : new TPageProtocol(pages); })};
  ComPtr<IInternetSession> session;
  pb::urlmon::UrlmonRouter router;
  std::unique_ptr<ui::TApplication> app;
  HostWindow* form = nullptr;
  std::unique_ptr<pb::WebView> view;
  GtkWidget* widget = nullptr;
  std::vector<std::string> completed;
};

TEST_F(WebKitHostTest, FillsTheHostAndFollowsItsSizeAndVisibility) {
  ASSERT_EQ(view->Navigate(std::u16string(u"http://quillbook/index.html")), pb::kOk);
  ASSERT_TRUE(SpinUntil([this] { return !completed.empty() && !view->Busy(); }, kLoadSeconds));
  EXPECT_EQ(pb::Utf16ToUtf8(view->LocationURL()), "http://quillbook/index.html");

  const struct {
    const char* what;
    int width;
    int height;
    const char* shot;
  } kSizes[] = {
      {"as designed", 600, 400, "webkit-host-600x400.png"},
      {"the form made larger", 760, 520, "webkit-host-760x520.png"},
      {"the form made smaller", 420, 300, "webkit-host-420x300.png"},
  };
  for (const auto& c : kSizes) {
    SCOPED_TRACE(c.what);
    form->SetBounds(form->Left(), form->Top(), c.width, c.height);
    const ui::TRect host{0, 60, c.width, c.height};
    ASSERT_EQ(HostGeometry(), host) << "the model docks the host below the strip";
    // The model has its new bounds at once, but GTK allocates widgets in the main loop, so the
    // widget's place has to be waited for.
    EXPECT_TRUE(SpinUntil([&] { return ViewGeometry() == host; }, 5))
        << ViewGeometry().Left << "," << ViewGeometry().Top << " " << ViewGeometry().Width() << "x"
        << ViewGeometry().Height();
    // The right size does not mean the page has been painted at it; this gives the repaint a fixed
    // time before the picture is taken.
    Spin(0.5);

    const std::filesystem::path folder = QUILLBOOK_ARTIFACTS_DIR;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / c.shot).string();
    ui::gtk::SaveScreenshot(*form, path);
    GError* error = nullptr;
    ui::gtk::GObjectPtr<GdkPixbuf> shot(gdk_pixbuf_new_from_file(path.c_str(), &error));
    ASSERT_TRUE(shot.Get()) << (error ? error->message : "");
    ASSERT_GE(gdk_pixbuf_get_width(shot.Get()), c.width);
    ASSERT_GE(gdk_pixbuf_get_height(shot.Get()), c.height);
    const int channels = gdk_pixbuf_get_n_channels(shot.Get());
    const int stride = gdk_pixbuf_get_rowstride(shot.Get());
    const guchar* pixels = gdk_pixbuf_read_pixels(shot.Get());
    // Rows are stride bytes apart, which can exceed width times channels. The bytes 30 a0 50
    // become 0x30a050, the form of the colour constants.
    auto at = [&](int x, int y) {
      const guchar* p = pixels + y * stride + x * channels;
      return (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
    };
    std::set<std::uint32_t> colours;
    for (int y = 0; y < c.height; y += 7)
      for (int x = 0; x < c.width; x += 7) colours.insert(at(x, y));
    EXPECT_GT(colours.size(), 1u) << "the picture is blank";
    EXPECT_EQ(at(c.width / 2, 30), kStripColour) << "the strip above the page";
    // The page's background reaches every corner of the host, no further.
    for (auto [x, y] : {std::pair{2, 62}, {c.width - 3, 62}, {2, c.height - 3}, {c.width - 3, c.height - 3}})
      EXPECT_EQ(at(x, y), kPageColour) << x << "," << y;
  }

  form->host->Hide();
  EXPECT_TRUE(SpinUntil([this] { return !gtk_widget_get_mapped(widget); }, 5)) << "hidden with its host";
  form->host->Show();
  EXPECT_TRUE(SpinUntil([this] { return gtk_widget_get_mapped(widget); }, 5)) << "shown with its host";
}

TEST_F(WebKitHostTest, TheNextViewTakesTheSamePlace) {
  view.reset();
  // Counted once the first view is gone, so an equal count later means the factory added no
  // control to the host.
  const std::size_t children = form->host->Controls().size();
  view = pb::webkit::MakeWebKitViewFactory(router)(*form->host);
  // The old pointer went with the first view. This cast to a reference throws if the view is of
  // another type, where the pointer cast in SetUp gives null.
  widget = dynamic_cast<pb::webkit::WebKitView&>(*view).Widget();
  EXPECT_EQ(form->host->Controls().size(), children) << "no second page area";
  EXPECT_TRUE(SpinUntil([this] { return gtk_widget_get_mapped(widget) && ViewGeometry() == HostGeometry(); }, 5));
}

}  // namespace
