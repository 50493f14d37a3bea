// A page of a real book in the WebKit view under Xvfb, served by the page
// protocol handler through the namespace registered for http: the page, its
// picture and its style sheet. Every wait has a deadline.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BindingRouter.h"
#include "BookFixture.h"
#include "../../archive/FolderTestSupport.h"
#include "archive/ArchiveWriter.h"
#include "archive/FolderMode.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/webkit/WebKitView.h"
#include "platform/com/ComServer.h"
#include "platform/system/CodePage.h"
#include "testsupport/TempDir.h"

namespace {

using platform::browser::webkit::WebKitView;

// The limit for one wait, in seconds. Where a SpinUntil predicate calls Evaluate, the two limits
// nest: the outer deadline is checked only between calls, so such a wait can last close to twice
// this long.
constexpr double kWaitSeconds = 20;

// The link spells the space in the picture's name as %20, while SetUp stores the entry with a
// plain space.
const std::string kPage =
    "<html><head><title>Chapter One</title><link rel=stylesheet href=\"style/book.css\"></head>"
    "<body><img id=plate src=\"pics/plate%20one.png\"><h1 id=heading>The first chapter</h1></body></html>";
// The picture covers the square from 0,0 to 100,100 and the heading starts below it, so the points
// that the first test samples at a height of 50 hit either the picture or the bare background.
const std::string kStyle =
    "body{margin:0;background:#ffffff} #plate{position:absolute;left:0;top:0;width:100px;height:100px}"
    "#heading{margin-top:120px;color:#ffcc00}";

// Turns the default main loop on the calling thread, which is where the view's events and the
// asynchronous results below arrive. The predicate is tried before the clock, so a condition that
// already holds succeeds without turning the loop at all.
bool SpinUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration must not block: with nothing pending it would sleep past the deadline. The
    // short sleep keeps an idle wait from using a whole processor.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class WebKitBookTest : public testing::Test {
 protected:
  // gtk_init_check reports a missing display as a result, where gtk_init would end the whole test
  // program.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  void SetUp() override {
    archive::ArchiveWriter writer(protocoltest::ProgramBytes());
    writer.Add("index.html", kPage);
    writer.Add("style/book.css", kStyle);
    writer.Add("pics/plate one.png", protocoltest::SolidPng(255, 0, 0));
    // "schön.htm" and "ж.png" hold the byte 0xB6 in UTF-8: stored escaped.
    writer.Add("links.htm",
               "<html><head><meta charset=\"utf-8\"><title>Links</title></head><body><img id=beetle src=\"%25D0%25B6.png\">"
               "<a id=stored href=\"sch%25C3%25B6n.htm#part\">stored</a>"
               "<a id=author href=\"sch\xC3\xB6n.htm\">author</a></body></html>");
    // The stored name holds real percent signs. A link to it must escape them, so
    // sch%25C3%25B6n.htm decodes once to sch%C3%B6n.htm, the name stored here. The author's link
    // decodes to the name with the letter itself, which is not an entry of the archive.
    writer.Add("sch%C3%B6n.htm", "<html><head><title>Schoen</title></head><body id=part>page</body></html>");
    writer.Add("%D0%B6.png", protocoltest::SolidPng(0, 0, 255));
    SimExe::SetSelfImage(writer.Finish());

    eProtocol::InitializeModule();
    ASSERT_TRUE(platform::com::TComServer::Instance().Initialize({}, "/opt/books/chapters"));
    eProtocol::RegisterBookNamespace();
    eProtocol::SetServingSwitch(true);

    m_view = std::make_unique<WebKitView>(&m_router);
    platform::browser::WebViewEvents events;
    // Collects the completed addresses in order, as UTF-8; the tests wait for this list to stop
    // being empty.
    events.onDocumentComplete = [this](const std::u16string& url) {
      m_completed.push_back(platform::browser::Utf16ToUtf8(url));
    };
    m_view->SetEvents(std::move(events));
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 400, 300);
    gtk_container_add(GTK_CONTAINER(m_window), m_view->Widget());
    gtk_widget_show_all(m_window);
    ASSERT_TRUE(SpinUntil([this] { return gtk_widget_get_mapped(m_view->Widget()); }, 5));
  }

  void TearDown() override {
    // The view goes first, while the router it was given and the list its event handler fills
    // still exist.
    m_view.reset();
    // TearDown also runs when an assertion stopped SetUp early, and then there may be no window
    // yet.
    if (m_window) gtk_widget_destroy(m_window);
    // The predicate never holds, so this spends its full 50 milliseconds turning the main loop,
    // before the namespace is taken away.
    SpinUntil([] { return false; }, 0.05);
    eProtocol::UnregisterBookNamespace();
    eProtocol::ReleaseBookNamespace();
    platform::com::TComServer::Instance().Finalize();
    SimExe::ReleaseSelfImage();
  }

  WebKitWebView* WebView() const { return WEBKIT_WEB_VIEW(m_view->Widget()); }

  // Compares the address exactly, escapes included: a space must be given as %20.
  bool Asked(const std::string& url) const {
    for (const std::string& asked : m_router.asked)
      if (asked == url) return true;
    return false;
  }

  // The script's result as text; empty when it failed or took too long.
  std::string Evaluate(const std::string& script) {
    struct Wait {
      std::string text;
      bool done = false;
    } wait;
    webkit_web_view_evaluate_javascript(
        WebView(), script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* w = static_cast<Wait*>(data);
          // The result is null when the script failed, and the text then stays empty.
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value) {
            char* text = jsc_value_to_string(value);
            w->text = text ? text : "";
            // Both the converted text and the value belong to this callback, which has to release
            // them.
            g_free(text);
            g_object_unref(value);
          }
          // Set after a failure too, so a script that throws ends the wait at once instead of
          // using up the deadline.
          w->done = true;
        },
        &wait);
    SpinUntil([&] { return wait.done; }, kWaitSeconds);
    return wait.text;
  }

  // A snapshot of the visible page, kept under the build's test artifacts.
  cairo_surface_t* Snapshot(const std::string& name) {
    struct Wait {
      cairo_surface_t* surface = nullptr;
      bool done = false;
    } wait;
    webkit_web_view_get_snapshot(
        WebView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* w = static_cast<Wait*>(data);
          w->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          w->done = true;
        },
        &wait);
    if (!SpinUntil([&] { return wait.done; }, kWaitSeconds) || !wait.surface) return nullptr;
    const char* binaryDir = std::getenv("QUILLBOOK_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(binaryDir ? binaryDir : ".") / "test-artifacts";
    std::filesystem::create_directories(folder);
    cairo_surface_write_to_png(wait.surface, (folder / name).c_str());
    // The caller owns the surface and must destroy it.
    return wait.surface;
  }

  static guint32 Pixel(cairo_surface_t* surface, int x, int y) {
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // A row starts every stride bytes and a pixel takes four: with a stride of 1600, the point
    // 50,50 is at byte 50 * 1600 + 50 * 4 = 80200. The mask drops the alpha byte, so opaque red
    // 0xffff0000 becomes 0xff0000. The point must lie inside the surface.
    return *reinterpret_cast<const guint32*>(data + y * stride + x * 4) & 0xffffff;
  }

  void OpenEscapedPagesFrom(const std::string& links);

  // Declared before the view, which holds a pointer to it, so that it is destroyed after the view.
  protocoltest::TBindingRouter m_router;
  std::unique_ptr<WebKitView> m_view;
  GtkWidget* m_window = nullptr;
  std::vector<std::string> m_completed;
};

TEST_F(WebKitBookTest, ShowsABookPageWithItsPictureAndStyleSheet) {
  const std::string url = "http://quillbook/index.html";
  ASSERT_EQ(m_view->Navigate(platform::browser::Utf8ToUtf16(url)), platform::browser::kOk);
  ASSERT_TRUE(SpinUntil([&] { return !m_completed.empty() && !m_view->Busy(); }, kWaitSeconds));
  EXPECT_EQ(m_completed.back(), url);
  EXPECT_EQ(platform::browser::Utf16ToUtf8(m_view->LocationURL()), url);

  const char* title = webkit_web_view_get_title(WebView());
  EXPECT_EQ(std::string(title ? title : ""), "Chapter One");

  // An image that failed to load also counts as complete; the natural width checked further down
  // tells the two apart, being 0 for a broken one.
  ASSERT_TRUE(SpinUntil([&] { return Evaluate("document.getElementById('plate').complete") == "true"; },
                        kWaitSeconds));
  EXPECT_TRUE(Asked("http://quillbook/style/book.css"));
  EXPECT_TRUE(Asked("http://quillbook/pics/plate%20one.png"));
  // The style sheet's #ffcc00 in decimal: ff is 255, cc is 204.
  EXPECT_EQ(Evaluate("getComputedStyle(document.getElementById('heading')).color"), "rgb(255, 204, 0)");
  EXPECT_EQ(Evaluate("getComputedStyle(document.getElementById('heading')).marginTop"), "120px");
  // The picture's own width, which the 100 pixels set by the style sheet do not change.
  EXPECT_EQ(Evaluate("document.getElementById('plate').naturalWidth"), "20");

  cairo_surface_t* surface = Snapshot("protocol-book-page.png");
  ASSERT_NE(surface, nullptr);
  // This point lies beyond the picture's own 20 pixels, so it is red only if the picture was
  // stretched to 100.
  EXPECT_EQ(Pixel(surface, 50, 50), 0xff0000u) << "the book's picture, scaled by its style sheet";
  EXPECT_EQ(Pixel(surface, 300, 50), 0xffffffu) << "the page's background";
  cairo_surface_destroy(surface);
}

// A page whose name the archive cannot hold opens from a link that spells
// its stored name and from one that spells the author's name, and a
// picture stored so shows: served by the handler, and from the folder that
// folder mode writes (which holds the author's name beside the file).
void WebKitBookTest::OpenEscapedPagesFrom(const std::string& links) {
  for (const char* link : {"stored", "author"}) {
    SCOPED_TRACE(link);
    // Without this, the second round would find the first round's addresses and stop waiting too
    // early.
    m_completed.clear();
    ASSERT_EQ(m_view->Navigate(platform::browser::Utf8ToUtf16(links)), platform::browser::kOk);
    ASSERT_TRUE(SpinUntil([&] { return !m_completed.empty() && !m_view->Busy(); }, kWaitSeconds));
    ASSERT_TRUE(SpinUntil([&] { return Evaluate("document.getElementById('beetle').complete") == "true"; },
                          kWaitSeconds));
    EXPECT_EQ(Evaluate("document.getElementById('beetle').naturalWidth"), "20");
    // The click only starts the navigation; the closing 1 gives the script a plain number as its
    // value.
    Evaluate(std::string("document.getElementById('") + link + "').click(); 1");
    // Waits for the title because the page with the links is called "Links": "Schoen" can only
    // come from the page behind the link. The address is evaluated only for the message of a
    // failure.
    EXPECT_TRUE(SpinUntil(
        [&] {
          const char* title = webkit_web_view_get_title(WebView());
          return title && std::string(title) == "Schoen" && !m_view->Busy();
        },
        kWaitSeconds))
        << Evaluate("location.href");
  }
}

TEST_F(WebKitBookTest, EscapedNamesOpenFromLinksWrittenEitherWay) {
  OpenEscapedPagesFrom("http://quillbook/links.htm");
}

TEST_F(WebKitBookTest, EscapedNamesOpenFromLinksWrittenEitherWayInFolderMode) {
  testsupport::TempDir tmp;
  // Set before the extraction, so that the run's folder is made inside the test's own.
  testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp.Path().string());
  platform::system::WideString folder;
  SimExe::ExtractPages(folder);
  const std::string path = platform::system::WideToPath(folder);
  m_view->SetCaseInsensitiveRoot(path);
  // The name is joined without a separator, so the path has to end with one.
  OpenEscapedPagesFrom(platform::browser::UrlFromText(path + "links.htm"));
  // The removal goes only where the test made room for it.
  ASSERT_TRUE(foldertest::IsRunFolderIn(path, tmp.Path()));
  EXPECT_TRUE(SimExe::DeleteFolder(path));
}

}  // namespace
