// A real book served the way the program serves it: the class registered at
// start, the namespace registered for http, requests driven through the URL
// moniker binding and the headless browser.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "BindingRouter.h"
#include "BookFixture.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/browser/headless/HeadlessWebView.h"
#include "platform/com/ComServer.h"
#include "platform/urlmon/Binding.h"
#include "testsupport/TempDir.h"

namespace {

using platform::browser::headless::DocumentSource;
using platform::browser::headless::HeadlessWebView;
using platform::urlmon::BindResult;
using platform::urlmon::BindUrl;

const std::string kPage =
    "<html><head><title>Chapter One</title><link rel=stylesheet href=\"style/book.css\"></head>"
    "<body><img src=\"pics/cover%20art.png\"><h1>Chapter One</h1></body></html>";
const std::string kStyle = "h1 { color: #ffcc00 }";

class BookPagesTest : public testing::Test {
 protected:
  // The order matters. The factory has to be in the server's table before Initialize registers its
  // class object, and the namespace registration needs that class object.
  void SetUp() override {
    archive::ArchiveWriter writer(protocoltest::ProgramBytes());
    writer.Add("index.html", kPage);
    writer.Add("style/book.css", kStyle);
    writer.Add("pics/cover art.png", protocoltest::SolidPng(0, 128, 255));
    writer.Add("XSE1.MOXE", "[Settings]\r\n");
    // The entry name is UTF-8, with two bytes for the accented letter. The browser test asks for
    // it both as a plain letter and percent-escaped.
    writer.Add("caf\xC3\xA9.htm", "cafe page");
    // The book as a file, read back as the program reads its own.
    testsupport::WriteFile(m_folder / "book", writer.Finish());
    SimExe::LoadSelfImageFrom(m_folder / "book");

    eProtocol::InitializeModule();
    ASSERT_TRUE(platform::com::TComServer::Instance().Initialize({}, m_folder / "book"));
    eProtocol::RegisterBookNamespace();
    // ReleaseBookNamespace turns the switch off again, so each set-up has to turn it on.
    eProtocol::SetServingSwitch(true);
  }
  // Undoes the set-up from the last step back to the first, letting go of the factory before the
  // server is finalised.
  void TearDown() override {
    eProtocol::UnregisterBookNamespace();
    eProtocol::ReleaseBookNamespace();
    platform::com::TComServer::Instance().Finalize();
    SimExe::ReleaseSelfImage();
  }

  // Also runs the tasks that a running task queues, so a navigation is finished when this returns.
  void RunTasks() {
    while (!m_tasks.empty()) {
      std::function<void()> task = std::move(m_tasks.front());
      m_tasks.pop_front();
      task();
    }
  }

  testsupport::TempDir m_folder;
  std::deque<std::function<void()>> m_tasks;
};

// The escaped space in the picture's URL has to find the entry stored with a real space. A page
// the book lacks is still served: S_OK, an empty body and text/html.
TEST_F(BookPagesTest, ThePageItsPictureAndItsStyleSheetArriveThroughTheBinding) {
  const struct {
    std::u16string url;
    std::string body;
    const char* contentType;
  } cases[] = {
      {u"http://quillbook/index.html", kPage, "text/html"},
      {u"http://quillbook/style/book.css", kStyle, "text/css"},
      {u"http://quillbook/pics/cover%20art.png", protocoltest::SolidPng(0, 128, 255), "image/png"},
      {u"http://quillbook/no-such-page.html", "", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url.begin(), c.url.end()));
    const BindResult result = BindUrl(c.url);
    EXPECT_EQ(result.outcome, BindResult::Outcome::Served);
    EXPECT_EQ(result.result, platform::com::S_OK);
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.contentType, c.contentType);
  }
  // The namespace is registered for http as a whole, so requests for other hosts reach the handler
  // as well and must be passed on to the default.
  EXPECT_EQ(BindUrl(u"http://example.com/index.html").outcome, BindResult::Outcome::UseDefault);
  EXPECT_EQ(platform::com::TComServer::Instance().ObjectCount(), 0) << "every handler was released";
}

// Source tells an empty answer of the book from a page left to the network, since both have an
// empty body.
TEST_F(BookPagesTest, TheHeadlessBrowserShowsTheBooksPages) {
  protocoltest::TBindingRouter router;
  HeadlessWebView view(&router, [this](std::function<void()> task) { m_tasks.push_back(std::move(task)); });
  const struct {
    std::u16string url;
    std::string body;
    DocumentSource source;
  } cases[] = {
      {u"http://quillbook/index.html", kPage, DocumentSource::Handler},
      {u"http://quillbook/style/book.css", kStyle, DocumentSource::Handler},
      {u"http://quillbook/pics/cover%20art.png", protocoltest::SolidPng(0, 128, 255), DocumentSource::Handler},
      {u"http://quillbook/", "", DocumentSource::Handler},
      {u"http://example.com/", "", DocumentSource::Network},
      // A name beyond ASCII, written as the page wrote it or escaped, with a fragment.
      {u"http://quillbook/caf\u00e9.htm", "cafe page", DocumentSource::Handler},
      {u"http://quillbook/CAF%C3%A9.HTM#top", "cafe page", DocumentSource::Handler},
  };
  // One view takes all the URLs in turn, so each check also shows that nothing of the previous
  // page is left.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url.begin(), c.url.end()));
    ASSERT_EQ(view.Navigate(c.url), platform::browser::kOk);
    RunTasks();
    EXPECT_FALSE(view.Busy());
    EXPECT_EQ(view.Source(), c.source);
    EXPECT_EQ(view.DocumentBody(), c.body);
    // The address stays as it was asked for, with its escapes, letter case and fragment, even
    // though the entry was found under another spelling.
    EXPECT_EQ(view.LocationURL(), c.url);
  }
}

TEST_F(BookPagesTest, AfterTheUnregistrationBookUrlsGoToTheNetwork) {
  // Shows first that the book was being served, so that the change below can be put down to the
  // unregistration. TearDown unregisters once more after this test.
  ASSERT_EQ(BindUrl(u"http://quillbook/index.html").body, kPage);
  eProtocol::UnregisterBookNamespace();
  EXPECT_EQ(BindUrl(u"http://quillbook/index.html").outcome, BindResult::Outcome::UseDefault);
}

TEST_F(BookPagesTest, ADamagedEntryFailsItsRequestOnly) {
  // Replaces the image loaded by SetUp. RawEntry stores its bytes as given, so the first entry
  // cannot be decompressed while the second, compressed beforehand, can. The requests use lower
  // case for names stored in upper case.
  SimExe::SetSelfImage(protocoltest::ProgramBytes() + archive::RawEntry("BAD.HTM", "not zlib") +
                       archive::RawEntry("GOOD.HTM", archive::Compress("fine")));
  EXPECT_EQ(BindUrl(u"http://quillbook/bad.htm").outcome, BindResult::Outcome::Failed);
  // Asked after the failure, to show that the damaged entry leaves later requests working.
  EXPECT_EQ(BindUrl(u"http://quillbook/good.htm").body, "fine");
}

}  // namespace
