/*
 * Checks that a view made by the headless factory is tied to the panel it was made for, and that
 * it finishes a load only when the application's message loop runs. A small router serves one
 * page, and the test follows a navigation from the call, through the busy state, to the completion
 * event and the body.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/browser/BrowserUrl.h"
#include "platform/browser/headless/HeadlessViewFactory.h"
#include "platform/ui/Application.h"
#include "platform/ui/Panel.h"
#include "platform/ui/headless/HeadlessBackend.h"

namespace pb = platform::browser;
namespace ui = platform::ui;

namespace {

class OnePageRouter : public pb::HttpRequestRouter {
 public:
  pb::RoutedResponse Route(const std::string& url) override {
    if (url == "http://quillbook/INDEX.HTM") return {true, "index", "text/html"};
    return {};
  }
};

// The factory over the application's back end: the views it makes know
// their host, and their loads finish from the window framework's loop.
TEST(HeadlessViewFactory, ViewsLoadFromTheApplicationsLoopAndKnowTheirHost) {
  ui::TApplication app(std::make_unique<ui::headless::HeadlessBackend>());
  auto* form = app.CreateForm<ui::TForm>();
  auto* host = form->Add<ui::TPanel>();
  host->SetAlign(ui::TAlign::alClient);
  // Handed to the factory by address, and declared before the view so that it is destroyed after
  // it.
  OnePageRouter router;
  const pb::WebViewFactory factory = pb::headless::MakeHeadlessViewFactory(&router);

  std::unique_ptr<pb::WebView> view = factory(*host);
  // The host and the body are read through the concrete type; the assertion below ends the test
  // before a null pointer could be used.
  auto* headless = dynamic_cast<pb::headless::HeadlessWebView*>(view.get());
  ASSERT_NE(headless, nullptr);
  EXPECT_EQ(headless->Host(), host);
  std::string completed;
  pb::WebViewEvents events;
  events.onDocumentComplete = [&](const std::u16string& url) { completed = pb::Utf16ToUtf8(url); };
  view->SetEvents(std::move(events));

  ASSERT_EQ(view->Navigate(std::string("http://quillbook/INDEX.HTM")), pb::kOk);
  EXPECT_TRUE(view->Busy());
  EXPECT_TRUE(completed.empty()) << "not from inside the call";
  app.ProcessMessages();
  EXPECT_FALSE(view->Busy());
  EXPECT_EQ(completed, "http://quillbook/INDEX.HTM");
  EXPECT_EQ(headless->DocumentBody(), "index");
}

}  // namespace
