/*
 * Drives the browser control against a headless view and checks what it loads, which failures it
 * raises as errors and which view events reach its handlers. The fixture gives the view a router
 * that serves one host and a scheduler that merely queues tasks. A navigation therefore stays
 * unfinished until the test runs the queue, and the tests use that gap to look at the busy state
 * or to destroy the control. Results are read from the control and, through a raw pointer, from
 * the view it owns.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/EWebBrowserError.h"
#include "display/EmbeddedWB.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/headless/HeadlessWebView.h"

namespace pb = platform::browser;
using display::TEmbeddedWB;
using pb::headless::HeadlessWebView;

namespace {

class BookRouter : public pb::HttpRequestRouter {
 public:
  // The body repeats the URL, so a test can tell from the document which page was loaded. The
  // rfind with position 0 is a prefix test; a URL of another host gets the default response.
  pb::RoutedResponse Route(const std::string& url) override {
    if (url.rfind("http://quillbook/", 0) != 0) return {};
    return {true, "<html>" + url + "</html>", "text/html"};
  }
};

class EmbeddedWBTest : public testing::Test {
 protected:
  EmbeddedWBTest() {
    auto created = std::make_unique<HeadlessWebView>(
        &router, [this](std::function<void()> task) { tasks.push_back(std::move(task)); });
    // Taken before ownership moves into the control. The pointer dangles as soon as browser is
    // reset.
    view = created.get();
    browser = std::make_unique<TEmbeddedWB>(std::move(created));
  }
  // Runs until the queue is empty, including tasks that running tasks add. A task is moved out and
  // popped before its call, so a push from inside it cannot disturb the one being run.
  void RunPending() {
    while (!tasks.empty()) {
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }

  std::deque<std::function<void()>> tasks;
  BookRouter router;
  HeadlessWebView* view = nullptr;
  // Declared last and so destroyed first, while the router and the queue its view was given still
  // exist.
  std::unique_ptr<TEmbeddedWB> browser;
};

TEST_F(EmbeddedWBTest, BothNavigationFormsLoadTheUrl) {
  browser->Navigate(u"http://quillbook/INDEX.HTM");
  // Nothing has loaded yet: the work waits in the queue until RunPending.
  EXPECT_TRUE(browser->Busy());
  RunPending();
  EXPECT_FALSE(browser->Busy());
  EXPECT_EQ(browser->LocationURL(), u"http://quillbook/INDEX.HTM");
  EXPECT_EQ(view->DocumentBody(), "<html>http://quillbook/INDEX.HTM</html>");

  browser->Navigate2("http://quillbook/PAGE%202.HTM", 0, 0, 0, 0);
  RunPending();
  EXPECT_EQ(browser->LocationURL(), u"http://quillbook/PAGE%202.HTM");
}

// Each of the first rows of the contract turns a failure code into an error
// the error box can show; the later rows never fail.
TEST_F(EmbeddedWBTest, FailureCodesBecomeErrorsWithTheirMessage) {
  const struct {
    const char* what;
    std::function<void(TEmbeddedWB&)> call;
    const char* message;  // nullptr: no error
  } kCases[] = {
      {"Navigate empty", [](TEmbeddedWB& b) { b.Navigate(u""); }, "The parameter is incorrect"},
      {"Navigate2 empty", [](TEmbeddedWB& b) { b.Navigate2(""); }, "The parameter is incorrect"},
      {"GoBack without history", [](TEmbeddedWB& b) { b.GoBack(); }, "Unspecified error"},
      {"GoForward without history", [](TEmbeddedWB& b) { b.GoForward(); }, "Unspecified error"},
      {"Refresh", [](TEmbeddedWB& b) { b.Refresh(); }, nullptr},
      {"Stop", [](TEmbeddedWB& b) { b.Stop(); }, nullptr},
      {"GoOnline", [](TEmbeddedWB& b) { b.GoOnline(false); }, nullptr},
      {"SetFocusToDoc", [](TEmbeddedWB& b) { b.SetFocusToDoc(); }, nullptr},
      {"ShowFindDialog", [](TEmbeddedWB& b) { b.ShowFindDialog(); }, nullptr},
      {"Print", [](TEmbeddedWB& b) { b.Print(); }, nullptr},
  };
  // The rows share one control. None of them loads a page, so the history is still empty when
  // GoBack and GoForward are tried.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (!c.message) {
      EXPECT_NO_THROW(c.call(*browser));
      continue;
    }
    try {
      c.call(*browser);
      ADD_FAILURE() << "no error raised";
    } catch (const platform::system::Exception& error) {
      EXPECT_STREQ(error.what(), c.message);
      // The catch takes the base class, so the name is what shows that the control raised its own
      // kind of error.
      EXPECT_STREQ(error.ClassName(), "EWebBrowserError");
    }
  }
}

TEST(EWebBrowserError, NamesAnUnknownCodeInHex) {
  display::EWebBrowserError error(static_cast<pb::HResult>(0x800C0005u));
  EXPECT_STREQ(error.what(), "Browser error 800C0005");
  EXPECT_EQ(error.Code(), static_cast<pb::HResult>(0x800C0005u));
}

TEST_F(EmbeddedWBTest, HistoryAndItsCommandStateEventsReachTheHandlers) {
  // Pairs of command number and enabled flag. After the first report, loading A adds nothing,
  // loading B adds {2, true}, GoBack adds {1, true} and {2, false}, and GoForward adds {1, false}
  // and {2, true}. Command 2 thus follows the way back and command 1 the way forward.
  std::vector<std::pair<std::int32_t, bool>> states;
  std::vector<std::u16string> completed;
  browser->OnCommandStateChange = [&](std::int32_t command, bool enable) { states.emplace_back(command, enable); };
  browser->OnDocumentComplete = [&](const void*, const std::u16string& url) { completed.push_back(url); };

  browser->Navigate(u"http://quillbook/A.HTM");
  RunPending();
  browser->Navigate(u"http://quillbook/B.HTM");
  RunPending();
  browser->GoBack();
  RunPending();
  EXPECT_EQ(browser->LocationURL(), u"http://quillbook/A.HTM");
  browser->GoForward();
  RunPending();
  EXPECT_EQ(browser->LocationURL(), u"http://quillbook/B.HTM");

  using S = std::pair<std::int32_t, bool>;
  // The first report, from the new view: it can go neither way.
  EXPECT_EQ(states, (std::vector<S>{{1, false}, {2, false}, {2, true}, {1, true}, {2, false}, {1, false}, {2, true}}));
  // Moving through the history completes a document again, so two navigations and two history
  // steps give four entries.
  EXPECT_EQ(completed, (std::vector<std::u16string>{u"http://quillbook/A.HTM", u"http://quillbook/B.HTM",
                                                     u"http://quillbook/A.HTM", u"http://quillbook/B.HTM"}));
}

TEST_F(EmbeddedWBTest, HooksPassTheHandlersAnswerAndDefaultToFalse) {
  // Asked before a handler is set, to pin down the default answer.
  EXPECT_EQ(view->ContextMenu({}), pb::kFalse);
  EXPECT_EQ(view->PressKey({'p', true}), pb::kFalse);

  display::TPoint seenPoint;
  browser->OnShowContextMenu = [&](std::uint32_t, const display::TPoint& point, const void*, const void*) {
    seenPoint = point;
    return pb::kOk;
  };
  // The answer depends on the key, so the two PressKey calls below show that the handler's own
  // result comes back, not a fixed one.
  browser->OnTranslateAccelerator = [](const pb::KeyMessage& key, const void*, std::uint32_t) {
    return key.controlDown ? pb::kOk : pb::kFalse;
  };
  EXPECT_EQ(view->ContextMenu({0, 12, 34}), pb::kOk);
  EXPECT_EQ(seenPoint.X, 12);
  EXPECT_EQ(seenPoint.Y, 34);
  EXPECT_EQ(view->PressKey({'p', true}), pb::kOk);
  EXPECT_EQ(view->PressKey({'p', false}), pb::kFalse);
}

TEST_F(EmbeddedWBTest, UserAgentIsAddedWhileTheControlExists) {
  EXPECT_EQ(browser->UserAgent(), "eBook");
  EXPECT_EQ(view->UserAgent(), "QuillbookHeadless eBook");
  browser->SetUserAgent("eBook 2");
  // The new text takes the place of the old one after the view's own name; it is not appended to
  // it.
  EXPECT_EQ(view->UserAgent(), "QuillbookHeadless eBook 2");
}

TEST_F(EmbeddedWBTest, ScriptDialogsCarryTheApplicationTitleWhileReplaceCaptionIsOn) {
  EXPECT_TRUE(browser->ReplaceCaption());
  browser->SetApplicationTitle("My Book");
  EXPECT_EQ(view->DialogTitle(), "My Book");
  browser->SetReplaceCaption(false);
  EXPECT_EQ(view->DialogTitle(), "");
  browser->SetReplaceCaption(true);
  // The title is not set again here: the control has to remember it while the option is off.
  EXPECT_EQ(view->DialogTitle(), "My Book");
}

TEST_F(EmbeddedWBTest, PrintUsesThePrintOptionsAndFocusNeedsADocument) {
  browser->PrintOptions().Header = " ";
  browser->PrintOptions().Footer = " ";
  EXPECT_EQ(browser->PrintOptions().HTMLHeader, "<HTML></HTML>");
  browser->Print();
  // An assertion that ends the test, because the next lines index the first job.
  ASSERT_EQ(view->PrintJobs().size(), 1u);
  EXPECT_EQ(view->PrintJobs()[0].header, " ");
  EXPECT_EQ(view->PrintJobs()[0].footer, " ");

  // With no document loaded the call neither raises an error nor moves the focus.
  browser->SetFocusToDoc();
  EXPECT_FALSE(view->DocumentFocused());
  browser->Navigate(u"http://quillbook/A.HTM");
  RunPending();
  browser->SetFocusToDoc();
  EXPECT_TRUE(view->DocumentFocused());
  browser->ShowFindDialog();
  EXPECT_EQ(view->FindDialogsShown(), 1);
}

TEST_F(EmbeddedWBTest, NoHandlerIsCalledAfterTheControlIsGone) {
  bool called = false;
  browser->OnDocumentComplete = [&](const void*, const std::u16string&) { called = true; };
  browser->Navigate(u"http://quillbook/A.HTM");
  // Destroys the control and its view while the navigation's tasks are still queued. Running them
  // afterwards must not reach the handler or the destroyed objects.
  browser.reset();
  RunPending();
  EXPECT_FALSE(called);
}

}  // namespace
