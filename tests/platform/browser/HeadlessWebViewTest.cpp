/*
 * Drives the headless web view with a task queue that the tests run by hand, so that what a call
 * does at once can be told from what it leaves to the loop. A table router answers for the request
 * handler and notes the URLs it is asked for, and a recorder keeps the command-state and
 * completion events. The fixture joins these; a test navigates or steps, runs the queue, and then
 * compares the body, location, events and history. The last two tests build their own view, to end
 * its life early or to leave out the router.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser/BrowserUrl.h"
#include "platform/browser/headless/HeadlessWebView.h"
#include "testsupport/TempDir.h"

namespace pb = platform::browser;
using pb::headless::DocumentSource;
using pb::headless::HeadlessWebView;

namespace {

// The event loop: tasks run only when the test says so.
class TaskQueue {
 public:
  // The returned function holds the queue's address, so the queue must outlive every use of it.
  HeadlessWebView::PostTask Poster() {
    return [this](std::function<void()> task) { m_tasks.push_back(std::move(task)); };
  }
  // Runs until the queue is empty, so tasks posted by a running task are run in the same call.
  void RunPending() {
    while (!m_tasks.empty()) {
      // Taken off the queue before it is called, so a task that posts more work or runs the queue
      // again does not find itself at the front.
      auto task = std::move(m_tasks.front());
      m_tasks.pop_front();
      task();
    }
  }
  size_t Size() const { return m_tasks.size(); }

 private:
  std::deque<std::function<void()>> m_tasks;
};

// Serves the pages it holds and declines every other URL.
class TableRouter : public pb::HttpRequestRouter {
 public:
  pb::RoutedResponse Route(const std::string& url) override {
    // Noted before the answer is chosen, so declined and failing URLs are listed as well.
    asked.push_back(url);
    // Served and failed together: the view must report this as Failed, not as a declined URL that
    // goes to the network.
    if (url == "http://quillbook/FAILS.HTM") return {true, "", "", true};
    auto found = pages.find(url);
    if (found == pages.end()) return {};
    return {true, found->second, "text/html"};
  }
  std::map<std::string, std::string> pages;
  std::vector<std::string> asked;
};

// The callbacks hold the recorder's address, so it must stay in place for as long as the view can
// raise events.
struct Recorder {
  void Attach(HeadlessWebView& view) {
    pb::WebViewEvents events;
    events.onCommandStateChange = [this](int command, bool enable) { states.emplace_back(command, enable); };
    events.onDocumentComplete = [this](const std::u16string& url) { completed.push_back(pb::Utf16ToUtf8(url)); };
    view.SetEvents(std::move(events));
  }
  std::vector<std::pair<int, bool>> states;
  std::vector<std::string> completed;
};

class HeadlessWebViewTest : public testing::Test {
 protected:
  HeadlessWebViewTest() : view(&router, queue.Poster()) {
    router.pages["http://quillbook/A.HTM"] = "page a";
    router.pages["http://quillbook/B.HTM"] = "page b";
    router.pages["http://quillbook/C.HTM"] = "page c";
    recorder.Attach(view);
  }
  // A refused navigation is reported as a failure but leaves only this helper; the calling test
  // goes on.
  void Load(const std::string& url) {
    ASSERT_EQ(view.Navigate(url), pb::kOk);
    queue.RunPending();
  }
  std::string Location() const { return pb::Utf16ToUtf8(view.LocationURL()); }

  // Members are built in the order declared, so the queue and the router must stay above the view,
  // whose constructor takes both.
  TaskQueue queue;
  TableRouter router;
  HeadlessWebView view;
  Recorder recorder;
};

TEST_F(HeadlessWebViewTest, LoadsThroughTheHandlerAndTheFileSystem) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Path() / "my page.htm", "from a file");
  testsupport::WriteFile(dir.Path() / "empty.htm", "");
  // The blank makes the two spellings differ: the URL holds "my%20page.htm", while the file is
  // opened as "my page.htm".
  const std::string filePath = dir / "my page.htm";
  const struct {
    const char* what;
    std::string url;
    DocumentSource source;
    std::string body;
    std::string location;
  } kCases[] = {
      {"served", "http://quillbook/A.HTM", DocumentSource::Handler, "page a", "http://quillbook/A.HTM"},
      // The fragment stays with the location and never reaches the handler.
      {"served with a fragment", "http://quillbook/A.HTM#top", DocumentSource::Handler, "page a",
       "http://quillbook/A.HTM#top"},
      {"handler failed", "http://quillbook/FAILS.HTM", DocumentSource::Failed, "", "http://quillbook/FAILS.HTM"},
      {"declined", "http://example.org/", DocumentSource::Network, "", "http://example.org/"},
      {"bare path", filePath, DocumentSource::File, "from a file", pb::UrlFromText(filePath)},
      {"file URL", pb::UrlFromText(filePath), DocumentSource::File, "from a file", pb::UrlFromText(filePath)},
      {"empty file", dir / "empty.htm", DocumentSource::File, "", pb::UrlFromText(dir / "empty.htm")},
      {"missing file", dir / "nothing.htm", DocumentSource::Missing, "", pb::UrlFromText(dir / "nothing.htm")},
  };
  // All rows share one view, so each also shows that the load before it leaves nothing behind: the
  // failing row expects an empty body after "page a".
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Load(c.url);
    EXPECT_EQ(view.Source(), c.source);
    EXPECT_EQ(view.DocumentBody(), c.body);
    EXPECT_EQ(Location(), c.location);
    // Completion is expected for failed, declined and missing pages too. The list is not cleared
    // between rows, so the last entry belongs to this one; the assertion guards back() against an
    // empty list.
    ASSERT_FALSE(recorder.completed.empty());
    EXPECT_EQ(recorder.completed.back(), c.location);
  }
  // Only http URLs are offered to the handler.
  EXPECT_EQ(router.asked, (std::vector<std::string>{"http://quillbook/A.HTM", "http://quillbook/A.HTM",
                                                     "http://quillbook/FAILS.HTM", "http://example.org/"}));
}

TEST_F(HeadlessWebViewTest, FilesUnderTheRootAreFoundWithoutRegardToCase) {
  testsupport::TempDir dir;
  testsupport::TempDir other;
  const std::string root = dir.Path().string();
  std::filesystem::create_directories(dir.Path() / "PICS");
  testsupport::WriteFile(dir.Path() / "INDEX.HTM", "index");
  testsupport::WriteFile(dir.Path() / "START PAGE.HTM", "start");
  testsupport::WriteFile(dir.Path() / "PICS" / "A.PNG", "picture");
  testsupport::WriteFile(other.Path() / "outside.htm", "outside");
  // Set before the loads because the view applies the root when it looks for a file; the outside
  // folder is not covered by it.
  view.SetCaseInsensitiveRoot(root);
  const struct {
    const char* what;
    std::string request;
    DocumentSource source;
    std::string body;
    std::string location;  // as asked for, never the name on disk
  } kCases[] = {
      {"a bare path in small letters", root + "/index.htm", DocumentSource::File, "index",
       pb::UrlFromText(root + "/index.htm")},
      {"a file: URL with an escaped blank", pb::UrlFromText(root) + "/Start%20page.htm", DocumentSource::File,
       "start", pb::UrlFromText(root) + "/Start%20page.htm"},
      {"a sub-folder in mixed case", root + "/Pics/a.png", DocumentSource::File, "picture",
       pb::UrlFromText(root + "/Pics/a.png")},
      {"a name that is not there", root + "/nothing.htm", DocumentSource::Missing, "",
       pb::UrlFromText(root + "/nothing.htm")},
#if !defined(_WIN32)
      // The Windows file system ignores letter case itself.
      {"outside the root the name must match", other.Path().string() + "/OUTSIDE.HTM", DocumentSource::Missing, "",
       pb::UrlFromText(other.Path().string() + "/OUTSIDE.HTM")},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Load(c.request);
    EXPECT_EQ(view.Source(), c.source);
    EXPECT_EQ(view.DocumentBody(), c.body);
    EXPECT_EQ(Location(), c.location);
  }
  // The last row is a missing file on either system, so the name found by an earlier row must have
  // been cleared.
  EXPECT_TRUE(view.DocumentFile().empty());

#if !defined(_WIN32)
  // Where the file system tells letter cases apart, the view reads the name
  // on disk, and without a root nothing else.
  Load(root + "/index.htm");
  EXPECT_EQ(view.DocumentFile(), root + "/INDEX.HTM") << "the name on disk";
  view.SetCaseInsensitiveRoot("");
  Load(root + "/index.htm");
  EXPECT_EQ(view.Source(), DocumentSource::Missing) << "without a root, names match exactly";
#endif
}

TEST_F(HeadlessWebViewTest, IsBusyUntilTheLoopRunsTheLoadAndRaisesEventsOnlyThen) {
  // Gives the view an old page, whose location and body must stay until the next load runs. It
  // also accounts for the single URL that the router has been asked for below.
  Load("http://quillbook/A.HTM");
  recorder.completed.clear();
  // Uses the UTF-16 overload, where Load goes through the UTF-8 one.
  ASSERT_EQ(view.Navigate(std::u16string(u"http://quillbook/B.HTM")), pb::kOk);
  EXPECT_TRUE(view.Busy());
  EXPECT_TRUE(router.asked.size() == 1) << "the handler is asked from the loop, not from Navigate";
  EXPECT_TRUE(recorder.completed.empty());
  EXPECT_EQ(Location(), "http://quillbook/A.HTM");
  EXPECT_EQ(view.DocumentBody(), "page a");

  queue.RunPending();
  EXPECT_FALSE(view.Busy());
  EXPECT_EQ(recorder.completed, std::vector<std::string>{"http://quillbook/B.HTM"});
  EXPECT_EQ(view.DocumentBody(), "page b");
}

TEST_F(HeadlessWebViewTest, HistoryStepsAndReportsWhatIsPossible) {
  using State = std::pair<int, bool>;
  EXPECT_EQ(view.GoBack(), pb::kFail);
  EXPECT_EQ(view.GoForward(), pb::kFail);
  EXPECT_TRUE(recorder.states.empty()) << "raised from the loop";
  queue.RunPending();
  // The first report names both commands although neither was ever enabled; the later ones hold
  // only a command whose state has changed.
  EXPECT_EQ(recorder.states, (std::vector<State>{{pb::kCommandForward, false}, {pb::kCommandBack, false}}))
      << "a new view can go neither way";
  recorder.states.clear();

  Load("http://quillbook/A.HTM");
  EXPECT_TRUE(recorder.states.empty()) << "nothing changed: no step either way";
  Load("http://quillbook/B.HTM");
  Load("http://quillbook/C.HTM");
  // Loading B made a step back possible; loading C changed nothing more, so there is one event for
  // the two loads.
  EXPECT_EQ(recorder.states, std::vector<State>{State(pb::kCommandBack, true)});

  recorder.states.clear();
  ASSERT_EQ(view.GoBack(), pb::kOk);
  EXPECT_TRUE(recorder.states.empty()) << "raised from the loop";
  queue.RunPending();
  EXPECT_EQ(Location(), "http://quillbook/B.HTM");
  // Back from C to B opens the way forward. A still lies behind, so the back command is unchanged
  // and not reported.
  EXPECT_EQ(recorder.states, std::vector<State>{State(pb::kCommandForward, true)});

  recorder.states.clear();
  ASSERT_EQ(view.GoBack(), pb::kOk);
  queue.RunPending();
  EXPECT_EQ(Location(), "http://quillbook/A.HTM");
  // A is the first entry, so back is switched off, while forward was on already.
  EXPECT_EQ(recorder.states, std::vector<State>{State(pb::kCommandBack, false)});
  EXPECT_EQ(view.GoBack(), pb::kFail);

  recorder.states.clear();
  ASSERT_EQ(view.GoForward(), pb::kOk);
  queue.RunPending();
  EXPECT_EQ(Location(), "http://quillbook/B.HTM");
  // The step forward to B leaves C ahead, so only the back command changes.
  EXPECT_EQ(recorder.states, std::vector<State>{State(pb::kCommandBack, true)});
  // Steps move within the entries A, B and C without adding or dropping one.
  EXPECT_EQ(view.HistoryLength(), 3u);

  // A new page drops the pages ahead.
  recorder.states.clear();
  Load("http://quillbook/A.HTM");
  // The view stood at B, the second of three entries: C is dropped and the new page added, giving
  // A, B, A and again a length of three.
  EXPECT_EQ(view.HistoryLength(), 3u);
  EXPECT_EQ(recorder.states, std::vector<State>{State(pb::kCommandForward, false)});
  EXPECT_EQ(view.GoForward(), pb::kFail);
  // Stepping back reaches B, the entry that was current when the new page was loaded, not the
  // dropped C.
  ASSERT_EQ(view.GoBack(), pb::kOk);
  queue.RunPending();
  EXPECT_EQ(Location(), "http://quillbook/B.HTM");
}

TEST_F(HeadlessWebViewTest, RefreshAsksTheHandlerAgainWithoutANewHistoryEntry) {
  Load("http://quillbook/A.HTM");
  // The page is changed so that a new request can be told from a second showing of the body
  // already held.
  router.pages["http://quillbook/A.HTM"] = "page a, changed";
  ASSERT_EQ(view.Refresh(), pb::kOk);
  EXPECT_TRUE(view.Busy());
  queue.RunPending();
  EXPECT_EQ(view.DocumentBody(), "page a, changed");
  EXPECT_EQ(view.HistoryLength(), 1u);
  // One completion from the load and one from the refresh: a refresh raises the event like a
  // navigation does.
  EXPECT_EQ(recorder.completed.size(), 2u);
}

TEST_F(HeadlessWebViewTest, StopDropsThePendingLoad) {
  Load("http://quillbook/A.HTM");
  ASSERT_EQ(view.Navigate(std::string("http://quillbook/B.HTM")), pb::kOk);
  ASSERT_EQ(view.Stop(), pb::kOk);
  EXPECT_FALSE(view.Busy());
  // A task posted by Navigate may still be queued after Stop; when it runs, it must not load B,
  // raise an event or add to the history.
  queue.RunPending();
  EXPECT_EQ(Location(), "http://quillbook/A.HTM");
  EXPECT_EQ(recorder.completed.size(), 1u);
  EXPECT_EQ(view.HistoryLength(), 1u);
}

TEST_F(HeadlessWebViewTest, OnlyTheLastOfSeveralNavigationsLoads) {
  ASSERT_EQ(view.Navigate(std::string("http://quillbook/A.HTM")), pb::kOk);
  ASSERT_EQ(view.Navigate(std::string("http://quillbook/B.HTM")), pb::kOk);
  // Both navigations are pending at this point. The first has been replaced, so it must leave
  // neither a completion nor a history entry.
  queue.RunPending();
  EXPECT_EQ(recorder.completed, std::vector<std::string>{"http://quillbook/B.HTM"});
  EXPECT_EQ(view.HistoryLength(), 1u);
}

TEST_F(HeadlessWebViewTest, AnEmptyUrlIsRefused) {
  // Runs what the new view has posted for its first command states, so that the count at the end
  // covers only the refused calls.
  queue.RunPending();
  EXPECT_EQ(view.Navigate(std::string()), pb::kInvalidArg);
  EXPECT_EQ(view.Navigate(std::u16string()), pb::kInvalidArg);
  EXPECT_FALSE(view.Busy());
  EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(HeadlessWebViewTest, FocusNeedsADocument) {
  // Without a document the call has no effect and raises no error; the focus is not kept for a
  // later page.
  view.FocusDocument();
  EXPECT_FALSE(view.DocumentFocused());
  Load("http://quillbook/A.HTM");
  view.FocusDocument();
  EXPECT_TRUE(view.DocumentFocused());
}

TEST_F(HeadlessWebViewTest, HooksAnswerFalseWithoutAHandler) {
  // The recorder fills in only the command-state and completion callbacks, so both hooks are still
  // unset here.
  EXPECT_EQ(view.ContextMenu({}), pb::kFalse);
  EXPECT_EQ(view.PressKey({'a', true}), pb::kFalse);
  pb::WebViewEvents events;
  events.onContextMenu = [](const pb::ContextMenuRequest&) { return pb::kOk; };
  // The answer depends on the control key, so the two calls below show that the message reaches
  // the callback and that its result comes back unchanged.
  events.onKey = [](const pb::KeyMessage& key) { return key.controlDown ? pb::kOk : pb::kFalse; };
  view.SetEvents(std::move(events));
  EXPECT_EQ(view.ContextMenu({}), pb::kOk);
  EXPECT_EQ(view.PressKey({'a', true}), pb::kOk);
  EXPECT_EQ(view.PressKey({'a', false}), pb::kFalse);
}

TEST(HeadlessWebViewLifetime, ALoadPendingWhenTheViewGoesDoesNothing) {
  TaskQueue queue;
  TableRouter router;
  router.pages["http://quillbook/A.HTM"] = "a";
  {
    // The inner block ends the view's life while its task is still queued; the queue and the
    // router live on.
    HeadlessWebView view(&router, queue.Poster());
    ASSERT_EQ(view.Navigate(std::string("http://quillbook/A.HTM")), pb::kOk);
  }
  // The task now runs without its view, and must neither touch it nor ask the router.
  queue.RunPending();
  EXPECT_TRUE(router.asked.empty());
}

TEST(HeadlessWebViewWithoutRouter, DeclinesEveryHttpUrl) {
  TaskQueue queue;
  // A null router is allowed: the load still runs and ends as if a router had declined the URL.
  HeadlessWebView view(nullptr, queue.Poster());
  ASSERT_EQ(view.Navigate(std::string("http://quillbook/A.HTM")), pb::kOk);
  queue.RunPending();
  EXPECT_EQ(view.Source(), DocumentSource::Network);
}

}  // namespace
