/*
 * Checks how a file: URL is turned into one POSIX path, and how that path decides what a page may
 * read. The first test feeds URLs straight to the parser, which gives a path or nothing. The
 * fixture then builds a real book folder with files beside it and names the folder as the
 * barrier's root, since decisions depend on the roots set beforehand. Each decision takes the
 * page's URL and the requested URL and answers open, refuse or pass, with a corrected path where
 * the disk spells the name differently. The last test uses a barrier of its own to tell roots not
 * yet given from an empty list of roots.
 */
#include "platform/browser/FileUrlBarrier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/TempDir.h"

namespace pb = platform::browser;
using Verdict = pb::FileRequestDecision::Verdict;

namespace {

// Escapes are decoded before dot segments are resolved: "/book/..%2f..%2fsecret" becomes
// "/book/../../secret", the first ".." removes "book", the second stays at the root, and "/secret"
// is left. In the other order an escaped separator would hide the climb. Empty segments and a
// trailing slash go too.
TEST(EngineFilePath, DecodesEveryEscapeOnceAndTakesDotsByName) {
  const struct {
    const char* url;
    // No value means the URL names no path that can be relied on, which differs from the root path
    // "/".
    std::optional<std::string> path;
  } kCases[] = {
      {"file:///book/INDEX.HTM", "/book/INDEX.HTM"},
      {"FILE:///book/a%20b.htm?q=1#top", "/book/a b.htm"},
      {"file://localhost/book/x", "/book/x"},
      {"file://LocalHost/book/x", "/book/x"},
      {"file:/book/x", "/book/x"},
      {"file:///etc%2fpasswd", "/etc/passwd"},
      {"file:///etc%2Fpasswd", "/etc/passwd"},
      {"file:///book/..%2f..%2fsecret", "/secret"},
      {"file:///book/..%2F..%2Fsecret", "/secret"},
      {"file:///book/%2e%2e/secret", "/secret"},
      {"file:///book/%2E%2e%2Fsecret", "/secret"},
      {"file:///book/.%2e/secret", "/secret"},
      {"file:///book/sub/../../x", "/x"},
      {"file:///../../etc", "/etc"},
      {"file:///book//./x", "/book/x"},
      {"file:///etc%2f", "/etc"},
      {"file:///book/%5C..%5Csecret", "/book/\\..\\secret"},  // a backslash is a letter of a name here
      {"file:///book/a%zz.htm", "/book/a%zz.htm"},            // a malformed escape stays as written
      {"file:///book/a%2", "/book/a%2"},
      {"file:///book/%252e%252e/x", "/book/%2e%2e/x"},  // decoded once, never twice
      {"file:///book/caf%C3%A9.htm", "/book/caf\xC3\xA9.htm"},
      {"file:///", "/"},
      {"file://localhost", "/"},
      // Nothing the check would have to guess at.
      {"file:///etc/passwd%00", std::nullopt},
      {"file:///book/%00/../x", std::nullopt},
      {"file:///book/%FF.htm", std::nullopt},
      {"file:///book/%C0%AE%C0%AE/x", std::nullopt},  // an overlong "."
      {"file:///book/\\..\\x", std::nullopt},
      {"file:///book/a b", std::nullopt},
      {"file:///book/\xC3\xA9", std::nullopt},
      {"file://server/etc/passwd", std::nullopt},
      {"file://localhost:80/etc/passwd", std::nullopt},
      {"file://user@localhost/etc/passwd", std::nullopt},
      {"file:etc/passwd", std::nullopt},
      {"http://quillbook/etc/passwd", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(pb::EngineFilePath(c.url), c.path) << c.url;
}

class FileUrlBarrierTest : public testing::Test {
 protected:
  // The constructor has already made the files when this runs; a skip here keeps the test body
  // from running.
  void SetUp() override {
#if defined(_WIN32)
    GTEST_SKIP() << "the barrier is the WebKit view's, whose file: URLs name POSIX paths";
#endif
  }
  FileUrlBarrierTest() {
    book = dir.Path() / "book";
    std::filesystem::create_directories(book / "PICS");
    testsupport::WriteFile(book / "INDEX.HTM", "index");
    // The percent sign is followed by no hex digits, so "/a%zz.htm" keeps it as written and
    // matches this name in another case.
    testsupport::WriteFile(book / "A%ZZ.HTM", "odd name");
    testsupport::WriteFile(book / "PICS" / "MOON.PNG", "png");
    testsupport::WriteFile(dir.Path() / "secret.txt", "secret");
    // Shares the leading letters "book" with the root, so comparing path strings without a
    // separator at the end would let it through.
    testsupport::WriteFile(dir.Path() / "bookshelf.txt", "sibling");
    barrier.SetRoots({book.string()});
  }
  // The tail is appended unescaped, so each case controls its exact spelling; it must begin with
  // "/".
  std::string Url(const std::string& tail) const { return "file://" + book.string() + tail; }

  testsupport::TempDir dir;
  std::filesystem::path book;
  pb::FileUrlBarrier barrier;
};

TEST_F(FileUrlBarrierTest, ABookPageReadsItsFolderOnlyWhateverTheSpelling) {
  const std::string page = Url("/INDEX.HTM");
  const std::string outside = "file://" + dir.Path().string();
  const struct {
    const char* what;
    // An unreadable page address ("/x%00.htm") is refused even a file inside the folder, whereas a
    // readable one outside every root passes.
    std::string page;
    std::string request;
    Verdict verdict;
    // The name as the disk spells it: "/pics/moon.png" gives "PICS/MOON.PNG" under the book. It is
    // empty when the spelling already matches, when no such file exists, or when the verdict is
    // not open.
    std::string movedTo;
    // The query and fragment of a moved request, such as "?x=1#f", kept apart because the moved
    // path is a plain file path.
    std::string rest;
  } kCases[] = {
      {"a file of the folder", page, Url("/PICS/MOON.PNG"), Verdict::kOpen, "", ""},
      {"in another case", page, Url("/pics/moon.png?x=1#f"), Verdict::kOpen, (book / "PICS/MOON.PNG").string(),
       "?x=1#f"},
      {"an absent name", page, Url("/nothing.png"), Verdict::kOpen, "", ""},
      {"the page itself", page, page, Verdict::kOpen, "", ""},
      {"a file outside", page, outside + "/secret.txt", Verdict::kRefuse, "", ""},
      {"a sibling that starts alike", page, outside + "/bookshelf.txt", Verdict::kRefuse, "", ""},
      {"climbing with escaped separators", page, Url("/..%2fsecret.txt"), Verdict::kRefuse, "", ""},
      {"climbing with escaped dots", page, Url("/PICS/%2e%2e/%2E%2E/secret.txt"), Verdict::kRefuse, "", ""},
      {"climbing in another case", page, Url("/pics/..%2F..%2Fsecret.txt"), Verdict::kRefuse, "", ""},
      {"a zero byte", page, Url("/INDEX.HTM%00"), Verdict::kRefuse, "", ""},
      {"escaped backslashes", page, Url("/..%5c..%5csecret.txt"), Verdict::kOpen, "", ""},
      {"the folder's listing", page, Url("/"), Verdict::kRefuse, "", ""},
      {"a sub-folder's listing", page, Url("/PICS%2f"), Verdict::kRefuse, "", ""},
      {"a sub-folder's listing in another case", page, Url("/pics/"), Verdict::kRefuse, "", ""},
      {"a listing of another folder", page, "file:///etc%2f", Verdict::kRefuse, "", ""},
      {"another host", page, "file://server" + book.string() + "/INDEX.HTM", Verdict::kRefuse, "", ""},
      {"a page with a malformed escape", Url("/a%zz.htm"), outside + "/secret.txt", Verdict::kRefuse, "", ""},
      {"its own folder from it", Url("/a%zz.htm"), Url("/index.htm"), Verdict::kOpen,
       (book / "INDEX.HTM").string(), ""},
      {"a page whose address cannot be read", Url("/x%00.htm"), Url("/INDEX.HTM"), Verdict::kRefuse, "", ""},
      {"a request to the network", page, "http://quillbook/x", Verdict::kPass, "", ""},
      {"a page outside every folder", outside + "/secret.txt", outside + "/bookshelf.txt", Verdict::kPass, "", ""},
      {"a page from the network", "http://quillbook/INDEX.HTM", Url("/INDEX.HTM"), Verdict::kPass, "", ""},
  };
  for (const auto& c : kCases) {
    const pb::FileRequestDecision decision = barrier.Decide(c.page, c.request);
    EXPECT_EQ(decision.verdict, c.verdict) << c.what;
    EXPECT_EQ(decision.movedTo, c.movedTo) << c.what;
    EXPECT_EQ(decision.rest, c.rest) << c.what;
  }
}

// Before the view process has named the book folders, any file: page may
// be a book's, so none reads a file (a web process whose folders are late
// or lost must not open the machine to its pages). Once the folders are
// known to be none, no page is a book's, and the engine's rules apply.
TEST_F(FileUrlBarrierTest, UntilTheFoldersAreKnownAFilePageReadsNoFile) {
  pb::FileUrlBarrier fresh;
  EXPECT_EQ(fresh.Decide(Url("/INDEX.HTM"), "file:///etc/passwd").verdict, Verdict::kRefuse);
  EXPECT_EQ(fresh.Decide(Url("/INDEX.HTM"), Url("/PICS/MOON.PNG")).verdict, Verdict::kRefuse);
  EXPECT_EQ(fresh.Decide("http://example.invalid/", "file:///etc/passwd").verdict, Verdict::kPass);
  EXPECT_EQ(fresh.Decide(Url("/INDEX.HTM"), "http://example.invalid/").verdict, Verdict::kPass);
  // An empty list still counts as an answer: the same page and request refused above now pass.
  fresh.SetRoots({});
  EXPECT_EQ(fresh.Decide(Url("/INDEX.HTM"), "file:///etc/passwd").verdict, Verdict::kPass);
}

}  // namespace
