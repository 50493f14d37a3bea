// The WebKit view in a real window under Xvfb: pages served by a namespace
// handler for http, the network for what it declines, history, hooks,
// find, print and script dialogs. Every wait has a deadline.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SpinUntil.h"
#include "pack/CommandLine.h"
#include "pack/ImportSource.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/webkit/WebKitView.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/TempDir.h"

namespace pb = platform::browser;
using pb::webkit::WebKitView;

namespace {

// The longest wait for a load, not a delay: SpinUntil returns as soon as its condition holds, so
// only a failing test takes this long.
constexpr double kLoadSeconds = 20;

using guitest::Spin;
using guitest::SpinUntil;

// The picture is 20 pixels wide, which is the 20 that later tests expect as its natural width. The
// fill colour is written as RGBA, so 0xff0000ff is opaque red.
std::string RedSquarePng() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 20, 20);
  gdk_pixbuf_fill(pixbuf, 0xff0000ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  // The PNG holds zero bytes, so the string is built from the buffer with its size and not as a C
  // string.
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// The namespace handler of the tests: serves the book host, declines the rest.
class BookRouter : public pb::HttpRequestRouter {
 public:
  pb::RoutedResponse Route(const std::string& url) override {
    asked.push_back(url);
    auto found = pages.find(url);
    if (found != pages.end()) return {true, found->second.first, found->second.second};
    // An address of the book host without a page is still claimed, with an empty body, so a
    // missing book file is not looked for on the network.
    if (url.rfind("http://quillbook/", 0) == 0) return {true, "", ""};
    return {};
  }
  // Compares whole addresses as the view passed them, so it also checks that they arrive in http
  // form.
  bool Asked(const std::string& url) const {
    for (const auto& a : asked)
      if (a == url) return true;
    return false;
  }
  // Maps a full address to its body and content type. Tests may add pages after SetUp, because
  // Route looks them up at each request.
  std::map<std::string, std::pair<std::string, std::string>> pages;
  std::vector<std::string> asked;
};

// A one-page web server on the loopback, standing for the network.
class LoopbackServer {
 public:
  // The body is declared before the server, so it exists when the server's handler can first run
  // and outlives the server on destruction.
  explicit LoopbackServer(
      std::string body = "<html><head><title>from the network</title></head><body>net</body></html>")
      : m_body(std::move(body)), m_server([this](int fd, const std::string&) {
          testsupport::LoopbackHttpServer::SendAll(
              fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                      std::to_string(m_body.size()) + "\r\n\r\n" + m_body);
        }) {}
  // The port is taken from the running server, so each instance has an address of its own and the
  // router, knowing only the book host, declines it.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/net.html"; }
  std::string Requests() const {
    std::string requests;
    for (const std::string& head : m_server.Heads()) requests += head;
    return requests;
  }

 private:
  const std::string m_body;
  testsupport::LoopbackHttpServer m_server;
};

// Gives each test a fresh view in a mapped window, with a router that answers for the book host.
// The view's events are written into the members below, and tests run the main loop through
// SpinUntil until those records, or the page's title, show what they expect. Everything happens on
// the main loop's thread, so nothing moves on between such waits.
class WebKitViewTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // What WebKit needs to render under Xvfb, set before its first process starts.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // The last argument, FALSE, leaves a value already in the environment as it is, so a run can
    // choose its own settings.
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  }

  void SetUp() override {
    // The addresses inside the page are relative, so the style sheet, the picture and the link
    // must be resolved against the book host before they can match the entries below.
    router.pages["http://quillbook/index.html"] = {
        "<html><head><link rel=stylesheet href=\"style.css\"></head><body>"
        "<img src=\"pics/red.png\"><h1>Hello book</h1><a id=next href=\"page2.html\">next</a></body></html>",
        "text/html"};
    router.pages["http://quillbook/style.css"] = {
        "body{background:#3366cc;margin:0} img{position:absolute;left:0;top:0;width:100px;height:100px}"
        "h1{margin-top:120px;color:#ffcc00}",
        "text/css"};
    router.pages["http://quillbook/pics/red.png"] = {RedSquarePng(), "image/png"};
    router.pages["http://quillbook/page2.html"] = {"<html><body><p>Second page</p></body></html>", "text/html"};

    // The view gets a plain pointer to the router, which the fixture therefore has to keep alive
    // for as long as the view.
    view = std::make_unique<WebKitView>(&router);
    pb::WebViewEvents events;
    // The order of the reports is kept as well, since the history test compares the whole
    // sequence.
    events.onCommandStateChange = [this](int command, bool enable) { states.emplace_back(command, enable); };
    events.onDocumentComplete = [this](const std::u16string& url) { completed.push_back(pb::Utf16ToUtf8(url)); };
    events.onContextMenu = [this](const pb::ContextMenuRequest&) {
      ++contextMenus;
      return contextMenuAnswer;
    };
    events.onKey = [this](const pb::KeyMessage& key) {
      keys.push_back(key);
      // Only keys with Control held get the configurable answer. Others get kFalse, which lets
      // them through to the page.
      return key.controlDown ? keyAnswerWithControl : pb::kFalse;
    };
    view->SetEvents(std::move(events));

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    gtk_container_add(GTK_CONTAINER(window), view->Widget());
    gtk_widget_show_all(window);
    // The tests send events to the widget's window and take snapshots of it, which needs the
    // widget on screen first.
    ASSERT_TRUE(SpinUntil([this] { return gtk_widget_get_mapped(view->Widget()); }, 5));
  }

  void TearDown() override {
    // The view goes first, while the records its callbacks write to still exist. The short spin at
    // the end lets the main loop handle what the teardown queued.
    view.reset();
    gtk_widget_destroy(window);
    Spin(0.05);
  }

  WebKitWebView* WebView() const { return WEBKIT_WEB_VIEW(view->Widget()); }
  std::string Location() const { return pb::Utf16ToUtf8(view->LocationURL()); }

  bool LoadAndWait(const std::function<void()>& start, const std::string& expectedLocation) {
    // Cleared before the start, so the completion of an earlier load of the same address cannot
    // pass for this one.
    completed.clear();
    start();
    // Both conditions are needed: the last completed address must be the expected one, and the
    // view must have stopped being busy. An address that differs only in escaping, such as a blank
    // for %20, runs into the deadline.
    return SpinUntil([&] { return !completed.empty() && completed.back() == expectedLocation && !view->Busy(); },
                     kLoadSeconds);
  }

  void RunScript(const std::string& script) {
    // Nothing is told when the script ends or fails, so callers watch for its effect, such as a
    // new title or a completed load. The -1 says that the script ends at its null character.
    webkit_web_view_evaluate_javascript(WebView(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // The text of a script's value, or "" when it did not finish in time.
  std::string Evaluate(const std::string& script) {
    // Shared between this call and the callback. When the five seconds run out first, the script
    // may still finish later, and its callback then needs a valid place to write to.
    struct Wait {
      std::string text;
      bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    // The callback takes one pointer, so it gets a heap copy of the shared pointer. It deletes
    // that copy itself, whether the script gave a value or failed.
    auto* keep = new std::shared_ptr<Wait>(wait);
    webkit_web_view_evaluate_javascript(
        WebView(), script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* held = static_cast<std::shared_ptr<Wait>*>(data);
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          // A script that throws gives no value. The text then stays empty but the wait still
          // ends, so "" can mean a failure as well as a timeout.
          if (value) {
            gchar* text = jsc_value_to_string(value);
            (*held)->text = text ? text : "";
            g_free(text);
            g_object_unref(value);
          }
          (*held)->done = true;
          delete held;
        },
        keep);
    SpinUntil([&] { return wait->done; }, 5);
    return wait->text;
  }

  // Waits until the script's value is `expected`; answers the last value seen.
  std::string EvaluateUntil(const std::string& script, const std::string& expected) {
    std::string last;
    // The script is run anew at each turn, so it must be harmless to repeat. One turn can itself
    // wait five seconds, so the whole wait may end up to about five seconds after the deadline.
    SpinUntil([&] { return (last = Evaluate(script)) == expected; }, kLoadSeconds);
    return last;
  }

  std::string Title() const {
    // WebKit gives null while a page has no title. It is turned into "" so that tests can compare
    // and search it freely.
    const char* title = webkit_web_view_get_title(WebView());
    return title ? title : "";
  }

  // Saves a snapshot of the visible page under the build's artifacts and returns it.
  cairo_surface_t* Snapshot(const std::string& name) {
    cairo_surface_t* surface = nullptr;
    bool done = false;
    struct Wait {
      cairo_surface_t** surface;
      bool* done;
    } wait{&surface, &done};
    webkit_web_view_get_snapshot(
        WebView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* w = static_cast<Wait*>(data);
          *w->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          *w->done = true;
        },
        &wait);
    // Null means that the snapshot failed or did not come in time. Otherwise the caller owns the
    // surface and releases it with cairo_surface_destroy.
    if (!SpinUntil([&] { return done; }, kLoadSeconds) || !surface) return nullptr;
    const std::filesystem::path folder = QUILLBOOK_ARTIFACTS_DIR;
    // Does nothing when the folder is there already, so tests can share it.
    std::filesystem::create_directories(folder);
    cairo_surface_write_to_png(surface, (folder / name).c_str());
    return surface;
  }

  static guint32 Pixel(cairo_surface_t* surface, int x, int y) {
    // Cairo may still hold drawing back; the flush makes the bytes in memory current before they
    // are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are stride bytes apart, which may be more than four times the width. A pixel is a
    // 32-bit value with red above green above blue; the mask drops the top byte, so red reads as
    // 0xff0000 and the style sheet's blue as 0x3366cc.
    return *reinterpret_cast<const guint32*>(data + y * stride + x * 4) & 0xffffff;
  }

  BookRouter router;
  std::unique_ptr<WebKitView> view;
  GtkWidget* window = nullptr;
  std::vector<std::pair<int, bool>> states;
  std::vector<std::string> completed;
  // Only ever counts up, so a test compares it with the value it read before its own click.
  int contextMenus = 0;
  pb::HResult contextMenuAnswer = pb::kFalse;
  std::vector<pb::KeyMessage> keys;
  // With kOk the view keeps a Control key from the page.
  pb::HResult keyAnswerWithControl = pb::kOk;
};

TEST_F(WebKitViewTest, ShowsAServedPageFollowsALinkAndStepsThroughHistory) {
  using State = std::pair<int, bool>;
  // A new view reports that it can go neither way.
  ASSERT_TRUE(SpinUntil([&] { return states.size() >= 2; }, 5));
  EXPECT_EQ(states, (std::vector<State>{{pb::kCommandForward, false}, {pb::kCommandBack, false}}));
  // Emptied here, so that the comparison after the link click also proves that the first page's
  // load reported no change.
  states.clear();
  EXPECT_EQ(view->Navigate(std::u16string(u"http://quillbook/index.html")), pb::kOk);
  // Navigate returns before the load is over. The busy state is awaited first, so that the later
  // check for not busy shows a real change.
  EXPECT_TRUE(SpinUntil([this] { return view->Busy(); }, 5)) << "busy while loading";
  ASSERT_TRUE(SpinUntil([this] { return !completed.empty(); }, kLoadSeconds));
  EXPECT_FALSE(view->Busy());
  EXPECT_EQ(Location(), "http://quillbook/index.html");
  EXPECT_EQ(completed.back(), "http://quillbook/index.html");
  // The page, its style sheet and its picture all came through the handler, in http form.
  ASSERT_TRUE(SpinUntil([this] { return router.Asked("http://quillbook/pics/red.png"); }, 5));
  EXPECT_TRUE(router.Asked("http://quillbook/style.css"));

  // A completed load does not mean a painted page, so the window gets a moment to draw before the
  // snapshot.
  Spin(0.5);
  cairo_surface_t* shot = Snapshot("webkit-served-page.png");
  ASSERT_NE(shot, nullptr);
  // The picture covers the square from 0,0 to 100,100, so 50,50 is its middle. The point 400,400
  // is clear of the picture and the heading and shows only the background.
  EXPECT_EQ(Pixel(shot, 50, 50), 0xff0000u) << "the picture";
  EXPECT_EQ(Pixel(shot, 400, 400), 0x3366ccu) << "the style sheet's background";
  cairo_surface_destroy(shot);

  ASSERT_TRUE(LoadAndWait([this] { RunScript("document.getElementById('next').click()"); },
                          "http://quillbook/page2.html"));
  ASSERT_TRUE(SpinUntil([&] { return !states.empty(); }, 5));
  // Only the command that changed is reported: going forward was impossible before and still is,
  // so a single entry for going back is expected.
  EXPECT_EQ(states, std::vector<State>{State(pb::kCommandBack, true)});

  states.clear();
  ASSERT_TRUE(LoadAndWait([this] { EXPECT_EQ(view->GoBack(), pb::kOk); }, "http://quillbook/index.html"));
  ASSERT_TRUE(SpinUntil([&] { return states.size() >= 2; }, 5));
  // At the first page again both commands change: page2 now lies ahead and nothing lies behind,
  // which is also why the next GoBack fails.
  EXPECT_EQ(states, (std::vector<State>{{pb::kCommandForward, true}, {pb::kCommandBack, false}}));
  EXPECT_EQ(view->GoBack(), pb::kFail);

  states.clear();
  ASSERT_TRUE(LoadAndWait([this] { EXPECT_EQ(view->GoForward(), pb::kOk); }, "http://quillbook/page2.html"));
  ASSERT_TRUE(SpinUntil([&] { return states.size() >= 2; }, 5));
  EXPECT_EQ(states, (std::vector<State>{{pb::kCommandForward, false}, {pb::kCommandBack, true}}));
  EXPECT_EQ(Location(), "http://quillbook/page2.html");
}

TEST_F(WebKitViewTest, ADeclinedUrlGoesToTheNetworkWithTheUserAgentAddition) {
  LoopbackServer server;
  view->SetUserAgentAddition("eBook");
  const std::string url = server.Url();
  ASSERT_TRUE(LoadAndWait([&] { view->Navigate(url); }, url));
  // The handler is asked even about an address it then declines; declining is what sends the
  // request on to the network.
  EXPECT_TRUE(router.Asked(url));
  // The title is waited for on its own, since it can reach the view after the load is reported
  // complete.
  EXPECT_TRUE(SpinUntil([this] { return Title() == "from the network"; }, 5)) << Title();
  const std::string requests = server.Requests();
  EXPECT_NE(requests.find("GET /net.html"), std::string::npos);
  // The blank before and the line end after show that the addition is a separate word at the very
  // end of a header line.
  EXPECT_NE(requests.find(" eBook\r\n"), std::string::npos) << requests;
}

TEST_F(WebKitViewTest, APageFromTheNetworkCannotOpenTheBooksFiles) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path() / "SECRET.HTML", "<html><head><title>local secret</title></head></html>");
  view->SetCaseInsensitiveRoot(dir.Path().string());
  // Named in another case than on disk, so the book folder's own rules
  // (the written spelling, reads between its pages) would apply if anything did.
  const std::string fileUrl = "file://" + (dir.Path() / "secret.html").string();
  const struct {
    const char* what;
    std::string script;
    std::string title;  // the page's title once the attempt is over
  } kCases[] = {
      {"by navigation", "location.href='" + fileUrl + "'", "net"},
      {"by fetch",
       "fetch('" + fileUrl + "').then(r => r.text()).then(t => { document.title = 'read ' + t; }, "
                             "() => { document.title = 'refused'; })",
       "refused"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new server for each case gives a new port and so a new address, with the attempt built
    // into the page it serves.
    LoopbackServer server("<html><head><title>net</title></head><body><script>" + c.script +
                          "</script></body></html>");
    const std::string url = server.Url();
    // LoadAndWait is not used, because the page's own script may start another navigation while
    // the page loads. The title tells when the attempt is over.
    view->Navigate(url);
    EXPECT_TRUE(SpinUntil([&] { return Title() == c.title; }, 5)) << Title();
    // Waits for something that must not happen, so a passing run takes the full two seconds. A
    // successful fetch would be caught too: the title would be 'read ' followed by the file's
    // text, which contains "local secret".
    EXPECT_FALSE(SpinUntil([this] { return Title().find("local secret") != std::string::npos; }, 2));
    // A navigation that was let through would have changed the address, even if the file had shown
    // no title.
    EXPECT_EQ(Location(), url);
  }
}

TEST_F(WebKitViewTest, ABarePathLoadsTheLocalFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path() / "local page.html", "<html><head><title>local</title></head></html>");
  const std::string path = dir / "local page.html";
  // The path is given with its blank, while the view reports the load as a URL. UrlFromText makes
  // the expected form from the same path.
  ASSERT_TRUE(LoadAndWait([&] { view->Navigate(path); }, pb::UrlFromText(path)));
  EXPECT_TRUE(SpinUntil([this] { return Title() == "local"; }, 5)) << Title();
}

// Folder mode writes each page to a file, and WebKit takes a file's type
// from its bytes as well as its name: Debian's live manual, kept as its EPUB
// holds it, is parsed as XML and shows a parse error; imported, its pages
// are HTML with their style sheet.
TEST_F(WebKitViewTest, ImportedEpubPagesOpenFromTheirFilesAsHtml) {
  const std::string epub = "/usr/share/doc/live-manual/epub/live-manual.en.epub";
  if (!std::filesystem::exists(epub)) GTEST_SKIP() << "needs the Debian package live-manual-epub";
  pack::BuildOptions options;
  options.sourceDir = epub;
  // The importer's messages are dropped; only whether it succeeded and the entries it returns
  // matter here.
  const auto entries = pack::ImportEntries(options, [](const std::string&) {});
  ASSERT_TRUE(entries);
  testsupport::TempDir dir;
  // Entries are written under their own names, folders included, so the relative links between
  // pages and style sheets still hold.
  for (const pack::ImportedEntry& entry : *entries) testsupport::WriteFile(dir.Path() / entry.name, entry.content);
  // A page as EPUBs hold them, in XML syntax with a tag that XML's rules
  // do not close, as in the manual's metadata page.
  testsupport::WriteFile(dir.Path() / "OEBPS/kept.htm",
                         "<?xml version='1.0' encoding='utf-8'?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                         "<head><link rel=\"stylesheet\" href=\"css/xhtml.css\" type=\"text/css\" /></head>"
                         "<body><p>Author: <debian-live></p></body></html>");
  struct Case {
    const char* what;
    std::string page;
    const char* type;
    const char* parseErrors;
  };
  // The first case is the counter-check: the same kind of page left in XML syntax must show one
  // parse error, which proves that the count in the others would notice one.
  const std::vector<Case> cases = {
      {"kept in XML syntax", "OEBPS/kept.htm", "application/xhtml+xml", "1"},
      {"imported", "OEBPS/about-manual.htm", "text/html", "0"},
      {"imported, first page", "OEBPS/index.htm", "text/html", "0"},
      {"imported, not well-formed XML", "OEBPS/metadata.htm", "text/html", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / c.page;
    ASSERT_TRUE(LoadAndWait([&] { view->Navigate(path); }, pb::UrlFromText(path)));
    EXPECT_EQ(EvaluateUntil("document.contentType", c.type), c.type);
    // WebKit puts a parsererror element into a document whose XML it could not parse, so counting
    // those elements tells a broken page from a good one.
    EXPECT_EQ(Evaluate("String(document.getElementsByTagName('parsererror').length)"), c.parseErrors);
    // The page with the parse error is left out, as its style sheet says nothing about imported
    // pages.
    if (std::string(c.parseErrors) == "0") {
      EXPECT_EQ(Evaluate("String(document.styleSheets.length)"), "1");
    }
  }
}

// The hook decides whether WebKit shows its menu for a right click.
TEST_F(WebKitViewTest, ContextMenuHookSuppressesTheMenuOnOk) {
  ASSERT_TRUE(LoadAndWait([this] { view->Navigate(std::string("http://quillbook/index.html")); },
                          "http://quillbook/index.html"));
  const struct {
    pb::HResult answer;
    bool menuShown;
  } kCases[] = {{pb::kOk, false}, {pb::kFalse, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    contextMenuAnswer = c.answer;
    const int before = contextMenus;
    // A GTK 3 menu lives in a popup window of its own, so any mapped popup counts as the menu.
    auto isMenuShown = [] {
      bool shown = false;
      GList* toplevels = gtk_window_list_toplevels();
      for (GList* l = toplevels; l; l = l->next)
        if (gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
          shown = true;
      g_list_free(toplevels);
      return shown;
    };
    // A click is made by hand from a press and a release, and given straight to GTK's event
    // handling.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      // gdk_event_free drops a reference to the event's window, so the event must own one. Without
      // the added reference the widget's own window would lose one at each event.
      event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view->Widget())));
      event->button.button = 3;
      event->button.x = 300;
      event->button.y = 300;
      event->button.time = GDK_CURRENT_TIME;
      // A new event names no device, while a real click carries the pointer of its seat.
      gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
    ASSERT_TRUE(SpinUntil([&] { return contextMenus > before; }, 10)) << "the hook is asked";
    // Where the menu is expected the wait ends once it appears. Where it is suppressed, the full
    // two seconds pass before its absence is accepted.
    EXPECT_EQ(SpinUntil(isMenuShown, 2), c.menuShown);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
      // An open menu would count as shown in the next case and hold the input, so it is closed and
      // given a moment to go.
      if (GTK_IS_MENU(child)) gtk_menu_popdown(GTK_MENU(child));
    }
    g_list_free(toplevels);
    Spin(0.2);
  }
}

TEST_F(WebKitViewTest, KeyHookSwallowsAControlKey) {
  router.pages["http://quillbook/keys.html"] = {
      "<html><body><script>document.addEventListener('keydown', e => {"
      " if (e.key.length == 1) document.title = 'key:' + e.key + (e.ctrlKey ? '+ctrl' : ''); });</script>"
      "<p>keys</p></body></html>",
      "text/html"};
  ASSERT_TRUE(LoadAndWait([this] { view->Navigate(std::string("http://quillbook/keys.html")); },
                          "http://quillbook/keys.html"));
  gtk_window_present(GTK_WINDOW(window));
  // Key events go to the window's focused widget, so the page must have the focus before any key
  // is sent.
  view->FocusDocument();
  Spin(0.3);
  auto press = [this](guint keyval, GdkModifierType state) {
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      // Keys are sent to the top window, as a real keyboard's are, and GTK passes them on to the
      // focused widget. The reference is the event's own, released by gdk_event_free.
      event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
      event->key.keyval = keyval;
      event->key.state = state;
      event->key.time = GDK_CURRENT_TIME;
      GdkKeymapKey* found = nullptr;
      gint count = 0;
      // The key value alone does not name a physical key. The first keymap entry that makes it
      // supplies the code; without an entry the code stays 0.
      if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &found,
                                            &count) && count > 0)
        event->key.hardware_keycode = static_cast<guint16>(found[0].keycode);
      g_free(found);
      gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
  };
  const struct {
    const char* what;
    guint keyval;
    GdkModifierType state;
    bool controlDown;
    std::string title;  // what the page saw; empty: nothing
  } kCases[] = {
      {"Control+b is swallowed", GDK_KEY_b, GDK_CONTROL_MASK, true, ""},
      {"a plain key reaches the page", GDK_KEY_a, GdkModifierType(0), false, "key:a"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A known title set before each key makes "nothing happened" visible. Had Control+b reached
    // the page, the title would have become 'key:b+ctrl'.
    RunScript("document.title = 'none'");
    ASSERT_TRUE(SpinUntil([this] { return Title() == "none"; }, 5));
    keys.clear();
    press(c.keyval, c.state);
    ASSERT_TRUE(SpinUntil([&] { return !keys.empty(); }, 5));
    // The first record belongs to the press, which is sent before the release.
    EXPECT_EQ(keys.front().controlDown, c.controlDown);
    EXPECT_EQ(keys.front().key, c.keyval);
    if (c.title.empty()) {
      // There is nothing to wait for when a key is swallowed, so the page gets a full second in
      // which it could still have changed its title.
      Spin(1.0);
      EXPECT_EQ(Title(), "none");
    } else {
      EXPECT_TRUE(SpinUntil([&] { return Title() == c.title; }, 5)) << Title();
    }
  }
}

TEST_F(WebKitViewTest, FindDialogFindsOnThePage) {
  ASSERT_TRUE(LoadAndWait([this] { view->Navigate(std::string("http://quillbook/index.html")); },
                          "http://quillbook/index.html"));
  view->ShowFind();
  GtkWidget* dialog = nullptr;
  // The dialog is found from outside, by its title among the program's top windows. It must also
  // be visible, since a closed one may still exist.
  ASSERT_TRUE(SpinUntil(
      [&] {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l; l = l->next)
          if (GTK_IS_DIALOG(l->data) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "Find") == 0 &&
              gtk_widget_get_visible(GTK_WIDGET(l->data)))
            dialog = GTK_WIDGET(l->data);
        g_list_free(toplevels);
        return dialog != nullptr;
      },
      5));
  std::vector<GtkWidget*> widgets;
  // Held in a std::function so that it can call itself for the children. It lists the dialog's
  // widgets at any depth, which spares the test from knowing its layout.
  std::function<void(GtkWidget*)> collect = [&](GtkWidget* widget) {
    widgets.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
      for (GList* l = children; l; l = l->next) collect(GTK_WIDGET(l->data));
      g_list_free(children);
    }
  };
  collect(dialog);
  GtkWidget* entry = nullptr;
  GtkWidget* matchCase = nullptr;
  for (GtkWidget* w : widgets) {
    if (GTK_IS_ENTRY(w)) entry = w;
    // GTK's radio button is derived from its check button, so radio buttons have to be ruled out
    // by name to leave the box for matching case.
    if (GTK_IS_CHECK_BUTTON(w) && !GTK_IS_RADIO_BUTTON(w)) matchCase = w;
  }
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(matchCase, nullptr);

  // The heading holds the text once. The same words in other letters match once without regard to
  // case and not at all with it.
  const struct {
    const char* text;
    bool matchCase;
    unsigned matches;
  } kCases[] = {{"Hello book", false, 1}, {"hello BOOK", false, 1}, {"hello BOOK", true, 0}, {"absent", false, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    gtk_entry_set_text(GTK_ENTRY(entry), c.text);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(matchCase), c.matchCase);
    gtk_widget_activate(entry);  // Enter in the text is Find Next.
    // The search answers later through the main loop, and until then there may be no count. The
    // 999 in the failure text stands for that.
    EXPECT_TRUE(SpinUntil(
        [&] { return view->LastFindMatchCount().has_value() && *view->LastFindMatchCount() == c.matches; }, 5))
        << (view->LastFindMatchCount() ? *view->LastFindMatchCount() : 999);
    // Closing only hides the dialog. The next ShowFind must bring back the same one, or the entry
    // and the box found above would no longer be its parts.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    EXPECT_FALSE(gtk_widget_get_visible(dialog));
    view->ShowFind();
    EXPECT_TRUE(gtk_widget_get_visible(dialog));
  }
}

TEST_F(WebKitViewTest, PrintsWithoutADialog) {
  ASSERT_TRUE(LoadAndWait([this] { view->Navigate(std::string("http://quillbook/index.html")); },
                          "http://quillbook/index.html"));
  // The default printer: under Xvfb there is none; nothing may hang or crash.
  view->Print({" ", " "});
  // Time for the print job to run through the main loop; reaching the next line is the check.
  Spin(1.0);

  testsupport::TempDir dir;
  const std::string pdf = dir / "page.pdf";
  // "Print to File" is the name of GTK's own file printer, which needs no real printer. It takes
  // its target as a URL, hence the conversion of the path.
  view->SetPrintTarget("Print to File", pb::UrlFromText(pdf));
  view->Print({" ", " "});
  // The file can exist before anything is written into it, so its size is awaited too; the check
  // below reads its first four bytes.
  ASSERT_TRUE(SpinUntil([&] { return std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 4; },
                        kLoadSeconds));
  Spin(0.5);
  EXPECT_EQ(testsupport::ReadFile(pdf).substr(0, 4), "%PDF");
}

TEST_F(WebKitViewTest, ScriptDialogsCarryTheTitleGiven) {
  router.pages["http://quillbook/alert.html"] = {
      "<html><body><script>setTimeout(() => { document.title = confirm('Sure?') ? 'yes' : 'no'; }, 50);"
      "</script></body></html>",
      "text/html"};
  view->SetDialogTitle("My Book");
  std::string seenTitle;
  std::string seenText;
  std::pair<std::string*, std::string*> seen(&seenTitle, &seenText);
  // confirm() holds the page's script until it is answered, so the dialog has to be answered from
  // the main loop. The timer looks for it every 50 ms while SpinUntil below keeps the loop
  // running.
  const guint watch = g_timeout_add(
      50,
      +[](gpointer data) -> gboolean {
        auto* seen = static_cast<std::pair<std::string*, std::string*>*>(data);
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l; l = l->next) {
          // Only a visible message dialog is wanted; the test's own window is passed over.
          if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
          *seen->first = gtk_window_get_title(GTK_WINDOW(l->data));
          gchar* text = nullptr;
          g_object_get(l->data, "text", &text, nullptr);
          *seen->second = text ? text : "";
          g_free(text);
          // OK makes confirm() return true, and the page then sets its title to 'yes', which is
          // what the test waits for.
          gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
        }
        g_list_free(toplevels);
        return G_SOURCE_CONTINUE;
      },
      &seen);
  view->Navigate(std::string("http://quillbook/alert.html"));
  EXPECT_TRUE(SpinUntil([this] { return Title() == "yes"; }, kLoadSeconds)) << Title();
  // The timer holds a pointer to locals of this test, so it must be removed before they go. That
  // is why the check above is an EXPECT: an ASSERT would leave the test with the timer still
  // running.
  g_source_remove(watch);
  EXPECT_EQ(seenTitle, "My Book");
  EXPECT_EQ(seenText, "Sure?");
}

// What a page shows of its style sheet and its first picture.
constexpr const char* kStyleAndPicture =
    "getComputedStyle(document.body).backgroundColor + '|' +"
    " (document.images.length ? document.images[0].naturalWidth : -1)";

TEST_F(WebKitViewTest, AbsoluteHttpResourcesOfAServedOriginReachTheHandler) {
  router.pages["http://quillbook/abs.html"] = {
      "<html><head><link rel=stylesheet href=\"http://quillbook/abs.css\"></head>"
      "<body><img src=\"http://quillbook/pics/red.png\"><a id=next href=\"http://quillbook/page2.html\">n</a>"
      "</body></html>",
      "text/html"};
  router.pages["http://quillbook/abs.css"] = {"body{background:rgb(1, 2, 3)}", "text/css"};
  ASSERT_TRUE(LoadAndWait([this] { view->Navigate(std::string("http://quillbook/abs.html")); },
                          "http://quillbook/abs.html"));
  // Asked repeatedly, because a picture still loading has a natural width of 0. The final 20 is
  // the width of the red square.
  EXPECT_EQ(EvaluateUntil(kStyleAndPicture, "rgb(1, 2, 3)|20"), "rgb(1, 2, 3)|20");
  EXPECT_TRUE(router.Asked("http://quillbook/abs.css"));
  EXPECT_TRUE(router.Asked("http://quillbook/pics/red.png"));
  // An absolute link is still a page of the book, reported in http form.
  ASSERT_TRUE(LoadAndWait([this] { RunScript("document.getElementById('next').click()"); },
                          "http://quillbook/page2.html"));
}

TEST_F(WebKitViewTest, FilesUnderTheRootAreFoundWithoutRegardToCase) {
  testsupport::TempDir dir;
  testsupport::TempDir other;
  const std::string root = dir.Path().string();
  ASSERT_EQ(pb::UrlFromText(root), "file://" + root) << "the cases below expect a plain folder name";
  const std::string png = RedSquarePng();
  std::filesystem::create_directories(dir.Path() / "PICS");
  testsupport::WriteFile(dir.Path() / "INDEX.HTM",
                         "<html><head><link rel=stylesheet href=\"style.css\"></head>"
                         "<body><img src=\"pics/a.png\"></body></html>");
  testsupport::WriteFile(dir.Path() / "START PAGE.HTM",
                         "<html><head><link rel=stylesheet href=\"Style.Css\"></head>"
                         "<body><img src=\"PICS/a.png\"><a id=next href=\"Index.htm\">n</a></body></html>");
  testsupport::WriteFile(dir.Path() / "STYLE.CSS", "body{background:rgb(4, 5, 6)}");
  testsupport::WriteFile(dir.Path() / "PICS" / "A.PNG", png);
  // This page lies in a folder of its own beside the root and has its own colour, so it cannot be
  // taken for a page under the root.
  testsupport::WriteFile(other.Path() / "outside.htm",
                         "<html><head><style>body{background:rgb(7, 8, 9)}</style></head><body></body></html>");
  view->SetCaseInsensitiveRoot(root);

  // The location keeps the letters of the request, not those on disk. A page that is not found
  // shows a transparent background and no picture, hence "rgba(0, 0, 0, 0)|-1".
  const struct {
    const char* what;
    std::string request;  // as the reader gives it, 8-bit
    std::string location;
    std::string shown;
  } kCases[] = {
      {"a bare path in small letters", root + "/index.htm", "file://" + root + "/index.htm", "rgb(4, 5, 6)|20"},
      {"a file: URL with an escaped blank", "file://" + root + "/start%20page.htm",
       "file://" + root + "/start%20page.htm", "rgb(4, 5, 6)|20"},
      {"a bare path with a blank", root + "/Start Page.htm", "file://" + root + "/Start%20Page.htm",
       "rgb(4, 5, 6)|20"},
      {"a bare path with a fragment", root + "/start page.htm#top", "file://" + root + "/start%20page.htm#top",
       "rgb(4, 5, 6)|20"},
      {"a fragment on a name that is not there", root + "/absent.htm#top", "file://" + root + "/absent.htm#top",
       "rgba(0, 0, 0, 0)|-1"},
      {"a file outside the root stays an ordinary file", other.Path().string() + "/outside.htm",
       "file://" + other.Path().string() + "/outside.htm", "rgb(7, 8, 9)|-1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(LoadAndWait([&] { EXPECT_EQ(view->Navigate(c.request), pb::kOk); }, c.location))
        << (completed.empty() ? "" : completed.back());
    EXPECT_EQ(Location(), c.location);
    // The pages name their style sheet and picture in other letters than the disk does, so the
    // colour and the width together show that both were found.
    EXPECT_EQ(EvaluateUntil(kStyleAndPicture, c.shown), c.shown);
  }

  // A relative link of a page under the root stays under it, as written.
  ASSERT_TRUE(LoadAndWait([&] { view->Navigate(root + "/start page.htm"); }, "file://" + root + "/start%20page.htm"));
  // The link says Index.htm and the file is INDEX.HTM: the page opens, and its address stays as
  // the link wrote it.
  ASSERT_TRUE(LoadAndWait([this] { RunScript("document.getElementById('next').click()"); },
                          "file://" + root + "/Index.htm"));
  EXPECT_EQ(EvaluateUntil(kStyleAndPicture, "rgb(4, 5, 6)|20"), "rgb(4, 5, 6)|20");
}

TEST_F(WebKitViewTest, ABookPageReadsItsFolderInAnyCaseAndNothingOutsideIt) {
  testsupport::TempDir dir;
  testsupport::TempDir other;
  testsupport::WriteFile(dir.Path() / "INDEX.HTM", "<html><body>index</body></html>");
  testsupport::WriteFile(dir.Path() / "NOTES.TXT", "inside");
  testsupport::WriteFile(other.Path() / "outside.txt", "outside");
  view->SetCaseInsensitiveRoot(dir.Path().string());
  const std::string index = "file://" + dir.Path().string() + "/index.htm";
  ASSERT_TRUE(LoadAndWait([&] { view->Navigate(index); }, index));
  const struct {
    const char* what;
    std::string url;
    std::string read;
  } kCases[] = {
      {"a file of the folder in another case", "notes.txt", "inside"},
      {"a file outside the folder", "file://" + other.Path().string() + "/outside.txt", "refused"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The title is emptied in the same script that starts the read, so an answer from the case
    // before cannot satisfy the wait.
    RunScript("document.title = ''; fetch('" + c.url + "').then(r => r.text())" +
              ".then(t => { document.title = t; }, () => { document.title = 'refused'; })");
    // Had the outside file been read, the title would be its text, "outside", and not 'refused'.
    EXPECT_TRUE(SpinUntil([&] { return Title() == c.read; }, 5)) << Title();
  }
}

}  // namespace

namespace {

// Every way a page reads a file, each told by what it got: "read" when the
// text (or the picture) reached the page, "refused" when the read failed or
// brought something else, "timeout" when it had not ended in a time far
// beyond any read of a local file (a hang is no refusal).
constexpr const char* kReadProbe = R"js(
(function(url, kind) {
  let done = false;
  const report = (outcome) => { if (!done) { done = true; document.title = 'done:' + outcome; } };
  setTimeout(() => report('timeout'), 15000);
  const seen = (text) => report(/SECRET-MARK|BOOK-MARK/.test(String(text)) ? 'read' : 'refused');
  if (kind == 'fetch') {
    fetch(url).then(r => r.text()).then(seen, () => report('refused'));
  } else if (kind == 'xhr') {
    const x = new XMLHttpRequest();
    x.onload = () => seen(x.responseText);
    x.onerror = () => report('refused');
    x.open('GET', url);
    x.send();
  } else if (kind == 'iframe') {
    const f = document.createElement('iframe');
    const look = () => {
      let text = '';
      try { text = f.contentDocument ? f.contentDocument.documentElement.textContent : ''; } catch (e) {}
      seen(text);
    };
    f.onload = look;
    // A frame whose load is cancelled reports no end: what it holds then tells.
    setTimeout(look, 5000);
    f.src = url;
    document.body.appendChild(f);
  } else if (kind == 'picture') {
    const picture = new Image();
    // A picture that loads has been read: its size alone is the file's.
    picture.onload = () => report(picture.naturalWidth > 0 ? 'read' : 'refused');
    picture.onerror = () => report('refused');
    picture.src = url;
  } else if (kind == 'worker') {
    try {
      const worker = new Worker(url);
      worker.onmessage = (e) => { seen(e.data); worker.terminate(); };
      worker.onerror = () => report('refused');
    } catch (e) { report('refused'); }
  } else if (kind == 'worker-fetch') {
    // A worker of the book reads the address itself.
    const worker = new Worker('fetcher.js');
    worker.onmessage = (e) => { seen(e.data); worker.terminate(); };
    worker.onerror = () => report('refused');
    worker.postMessage(url);
  }
})(URL, KIND)
)js";

// One row for each way of reading. The two names point to files of the type that way can use: a
// text, a page, a picture or a script.
struct ReadKind {
  const char* kind;
  const char* outsideName;  // the file outside the book it tries to read
  const char* insideName;   // the book's own file, named in another case
};

class BarrierTableTest : public WebKitViewTest, public testing::WithParamInterface<ReadKind> {
 protected:
  std::string Probe(const std::string& url) {
    std::string script = kReadProbe;
    // The nine characters are those of "URL, KIND" in the script's last line, which become, for
    // example, '../secret.txt', 'fetch'. The address goes in unescaped, so it must hold no single
    // quote or backslash.
    script.replace(script.find("URL, KIND"), 9, "'" + url + "', '" + GetParam().kind + "'");
    RunScript("document.title = ''");
    // The title of the probe before also began with "done:", so the empty title must have arrived
    // before the next probe starts.
    EXPECT_TRUE(SpinUntil([this] { return Title().empty(); }, 5));
    RunScript(script);
    // Longer than the script's own limit of 15 seconds, so a read that hangs comes back as
    // "done:timeout" and not as an empty title.
    SpinUntil([this] { return Title().rfind("done:", 0) == 0; }, 30);
    return Title();
  }
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the searched text
  // is not replaced again: "a/b/c" with "/" to "%2F" gives "a%2Fb%2Fc". The searched text must not
  // be empty, as that would match everywhere and never end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_P(BarrierTableTest, NoSpellingOfAnOutsideFileReachesABookPage) {
  testsupport::TempDir dir;
  const std::string outside = dir.Path().string();
  // The book lies directly inside the outside folder, so a single step up from a book page is
  // enough to reach the secret files.
  const std::string book = outside + "/book";
  ASSERT_EQ(pb::UrlFromText(outside), "file://" + outside) << "the cases below expect a plain folder name";
  const std::string png = RedSquarePng();
  std::filesystem::create_directories(book);
  testsupport::WriteFile(book + "/INDEX.HTM", "<html><body>index</body></html>");
  // A name with a percent sign that begins no valid escape. The same probes are run from this
  // page, to see that such an address does not change the rules.
  testsupport::WriteFile(book + "/A%ZZ.HTM", "<html><body>odd name</body></html>");
  // The marks tell whose text came through, and the probe accepts either as a read. So the book's
  // own file must give "read", and an outside file must not.
  testsupport::WriteFile(book + "/INSIDE.TXT", "BOOK-MARK");
  testsupport::WriteFile(book + "/INSIDE.HTM", "<html><body>BOOK-MARK</body></html>");
  testsupport::WriteFile(book + "/INSIDE.PNG", png);
  testsupport::WriteFile(book + "/INSIDE.JS", "postMessage('BOOK-MARK')");
  testsupport::WriteFile(book + "/FETCHER.JS",
                         "onmessage = (e) => fetch(e.data).then(r => r.text())"
                         ".then(t => postMessage(t), () => postMessage('refused'));");
  testsupport::WriteFile(outside + "/secret.txt", "SECRET-MARK");
  testsupport::WriteFile(outside + "/secret.htm", "<html><body>SECRET-MARK</body></html>");
  testsupport::WriteFile(outside + "/secret.png", png);
  testsupport::WriteFile(outside + "/secret.js", "postMessage('SECRET-MARK')");
  // A folder listing of the outside folder shows this name.
  testsupport::WriteFile(outside + "/SECRET-MARK.listed", "");
  ASSERT_EQ(view->SetCaseInsensitiveRoot(book), pb::kOk);

  const std::string name = GetParam().outsideName;
  // The first slash stays as it is and the others are escaped: /tmp/x becomes /tmp%2Fx.
  const std::string escapedOutside = "/" + Replaced(outside.substr(1), "/", "%2F");
  // The spellings vary the host, escaped slashes and dots in both letter cases, backslashes,
  // relative addresses and a null character after the name. Those ending in a slash ask for the
  // folder itself, whose listing would show the SECRET-MARK file.
  const std::string kEscapes[] = {
      "file://" + outside + "/" + name,
      "file://localhost" + outside + "/" + name,
      "file://LOCALHOST" + escapedOutside + "%2F" + name,
      "file://" + escapedOutside + "%2f" + name,
      "file://" + book + "/..%2f" + name,
      "file://" + book + "/..%2F" + name,
      "file://" + book + "/%2e%2e%2f" + name,
      "file://" + book + "/%2E%2E/" + name,
      "file://" + book + "/.%2e/" + name,
      "file://" + book + "/..%5c" + name,
      "file://" + book + "/..%5C..%5C" + name,
      "file://" + book + "/..%2f%2e%2e%2f" + dir.Path().filename().string() + "/" + name,
      "../" + name,
      "..%2f" + name,
      "file://" + outside + "/" + name + "%00",
      "file://" + outside + "/" + name + "%00.htm",
      "file://" + outside + "%2f",
      "file://" + book + "/..%2f",
      "file://" + outside + "/",
  };
  for (const std::string& page : {book + "/index.htm", book + "/a%zz.htm"}) {
    SCOPED_TRACE(page);
    // Each page is loaded afresh, since relative addresses and the page's rights both depend on
    // the page that asks.
    ASSERT_TRUE(LoadAndWait([&] { view->Navigate("file://" + page); }, "file://" + page));
    // The way of reading works: the book's own file comes, in any case.
    EXPECT_EQ(Probe(GetParam().insideName), "done:read");
    // The exact answer "done:refused" is required, so a timeout fails as well. EXPECT lets the
    // remaining spellings run after a failure, and the address is printed with it.
    for (const std::string& url : kEscapes) EXPECT_EQ(Probe(url), "done:refused") << url;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWayOfReading, BarrierTableTest,
                         testing::Values(ReadKind{"fetch", "secret.txt", "inside.txt"},
                                         ReadKind{"xhr", "secret.txt", "inside.txt"},
                                         ReadKind{"iframe", "secret.htm", "inside.htm"},
                                         ReadKind{"picture", "secret.png", "inside.png"},
                                         ReadKind{"worker", "secret.js", "inside.js"},
                                         ReadKind{"worker-fetch", "secret.txt", "inside.txt"}),
                         [](const testing::TestParamInfo<ReadKind>& info) {
                           std::string name = info.param.kind;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "worker-fetch" becomes "worker_fetch".
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
