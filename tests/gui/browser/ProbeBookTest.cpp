// A book of probe pages in the WebKit view under Xvfb, in both serving
// modes: served by the page protocol handler through the page proxy, and
// opened from a folder as folder mode writes it. One page runs every probe
// and reports the results in its title; the test reads them back. Every
// wait has a deadline.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "SpinUntil.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/urlmon/UrlmonRouter.h"
#include "platform/browser/webkit/WebKitView.h"
#include "platform/com/ComServer.h"
#include "platform/system/Text.h"
#include "testsupport/TempDir.h"

namespace {

namespace pb = platform::browser;
using pb::webkit::WebKitView;

// Longer than the 15 seconds the page allows each probe. The probes run side by side, so a stuck
// one is reported as "timeout" in the title before the test itself gives up.
constexpr double kWaitSeconds = 30;

using guitest::SpinUntil;

// A short tone as a PCM wave file: 8 kHz, 16-bit, mono, a quarter second.
std::string BeepWav() {
  // 2000 samples at 8000 a second last 0.25 seconds; at two bytes each they make 4000 bytes of
  // data.
  const std::uint32_t samples = 2000;
  const std::uint32_t dataSize = samples * 2;
  std::string wav;
  // Writes the lowest byte first, as the wave format wants, whatever the byte order of the
  // machine: 8000, or 0x1F40, becomes 40 1F 00 00.
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&](std::uint16_t v) {
    wav.push_back(static_cast<char>(v & 0xFF));
    wav.push_back(static_cast<char>(v >> 8));
  };
  wav += "RIFF";
  // The size counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk with
  // its header, 8 of the data chunk's header, then the samples. Here that is 36 + 4000 = 4036.
  put32(36 + dataSize);
  wav += "WAVEfmt ";
  put32(16);
  // Format 1 is uncompressed PCM, and the next 1 is the channel count. The fields after them must
  // agree with each other: 8000 samples a second times 2 bytes a frame gives the 16000 bytes a
  // second.
  put16(1);
  put16(1);
  put32(8000);
  put32(16000);
  put16(2);
  put16(16);
  wav += "data";
  put32(dataSize);
  // A square wave: i / 8 changes parity every 8 samples, so a period is 16 samples and the tone
  // 500 Hz. The cast turns -8000 into 57536, the same 16 bits in two's complement.
  for (std::uint32_t i = 0; i < samples; ++i) put16((i / 8) % 2 ? 8000 : static_cast<std::uint16_t>(-8000));
  return wav;
}

// The probe page: every probe runs at once, each with its own deadline, and
// the title becomes "done" followed by "|name=result" for each.
const char* const kProbePage = R"(<html><head><title>running</title></head><body>
<a id=top name=top>top</a>
<iframe id=relative src="frame.htm"></iframe>
<iframe id=absolute></iframe>
<iframe id=target name=target></iframe>
<a id=link target=target>link</a>
<audio id=beep preload=auto></audio>
<script>
const book = location.protocol == 'http:' ? 'http://quillbook/' : location.href.replace(/[#?].*$/, '').replace(/[^/]*$/, '');
const results = {};
function withDeadline(promise) {
  return Promise.race([promise, new Promise(done => setTimeout(() => done('timeout'), 15000))]);
}
function frameTitle(frame, start) {
  return new Promise(done => {
    const report = () => { try { done(frame.contentDocument.title); } catch (e) { done('blocked'); } };
    if (frame.contentDocument && frame.contentDocument.readyState == 'complete' && frame.contentDocument.title) report();
    else frame.addEventListener('load', report, {once: true});
    if (start) start();
  });
}
async function fetched(url) {
  const r = await fetch(url);
  return r.status + ' ' + r.headers.get('content-type') + ' ' + (await r.text()).trim();
}
function xhr(url) {
  return new Promise(done => {
    const request = new XMLHttpRequest();
    request.onload = () => done(request.status + ' ' + request.getResponseHeader('content-type') + ' ' + request.responseText.trim());
    request.onerror = () => done('error');
    request.open('GET', url);
    request.send();
  });
}
const probes = {
  protocol: async () => location.protocol,
  fetchRelative: () => fetched('data.json'),
  fetchAbsolute: () => fetched(book + 'data.json'),
  xhrRelative: () => xhr('data.json'),
  xhrAbsolute: () => xhr(book + 'data.json'),
  frameRelative: () => frameTitle(document.getElementById('relative')),
  frameAbsolute: () => { const f = document.getElementById('absolute'); return frameTitle(f, () => { f.src = book + 'frame.htm'; }); },
  frameTarget: () => frameTitle(document.getElementById('target'), () => {
    const link = document.getElementById('link'); link.href = book + 'frame2.htm'; link.click(); }),
  nonAsciiWritten: () => fetched('caf\u00e9.htm'),
  nonAsciiEscaped: () => fetched('caf%C3%A9.htm'),
  audio: () => new Promise(done => {
    const audio = document.getElementById('beep');
    audio.addEventListener('canplaythrough', () => done('canplaythrough'), {once: true});
    audio.addEventListener('error', () => done('error ' + (audio.error ? audio.error.code : '?')), {once: true});
    audio.src = 'beep.wav';
    audio.load();
  }),
};
Promise.all(Object.entries(probes).map(([name, probe]) =>
    withDeadline(Promise.resolve().then(probe)).catch(e => 'failed ' + e).then(value => { results[name] = value; })))
  .then(() => {
    results.topStayed = location.href.replace(/#.*$/, '').endsWith('probes.htm') ? 'yes' : location.href;
    document.title = 'done' + Object.entries(results).map(([k, v]) => '|' + k + '=' + v).join('');
  });
</script></body></html>)";

// Feeds both modes, as archive entries or as files in a folder. The names are in capitals while
// the probe page asks in small letters, so each look-up also depends on case being ignored.
std::map<std::string, std::string> Pages() {
  return {
      {"PROBES.HTM", kProbePage},
      {"FRAME.HTM", "<html><head><title>frame</title></head><body>frame</body></html>"},
      {"FRAME2.HTM", "<html><head><title>frame two</title></head><body>frame two</body></html>"},
      {"DATA.JSON", "{\"a\":1}"},
      {"CAF\xC3\xA9.HTM", "cafe page"},
      {"BEEP.WAV", BeepWav()},
  };
}

// Splits "done|protocol=http:|frameRelative=frame" into two pairs, skipping what stands before the
// first bar. Only the first equals sign of an item separates, so a value may hold more of them,
// but a bar inside a value would cut it short. A title without bars gives an empty map.
std::map<std::string, std::string> ParseResults(const std::string& title) {
  std::map<std::string, std::string> results;
  size_t start = title.find('|');
  while (start != std::string::npos) {
    const size_t end = title.find('|', start + 1);
    const std::string item = title.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    const size_t equals = item.find('=');
    if (equals != std::string::npos) results[item.substr(0, equals)] = item.substr(equals + 1);
    // After the last item this is npos, which ends the loop.
    start = end;
  }
  return results;
}

// Sends one request to the page proxy from a second process and gives back
// the status line of the answer and whether the answer held `secret`.
std::pair<std::string, bool> AskProxyFromAnotherProcess(const std::string& request, const std::string& secret) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {"no pipe", false};
  // The connection has to come from a process other than the one that owns the view. The child
  // does the talking and hands the raw answer back through the pipe, and the parent judges it.
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::string answer;
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(WebKitView::PageProxyPort()));
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      send(s, request.data(), request.size(), 0);
      char buffer[4096];
      ssize_t got = 0;
      // Ends the reading after 5 seconds of silence, should the other side keep the connection
      // open.
      timeval timeout{5, 0};
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      while ((got = recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(got));
    }
    if (!answer.empty()) {
      ssize_t ignored = write(pipeEnds[1], answer.data(), answer.size());
      (void)ignored;
    }
    // Leaves without running exit handlers or flushing stdio buffers, which the child holds as
    // copies of the test process's own.
    _exit(0);
  }
  // The parent's copy of the write end must be closed, or the read loop would never see the end of
  // the data after the child has gone.
  close(pipeEnds[1]);
  std::string answer;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(got));
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  // Without a line end the whole answer counts as the status line, so an empty answer gives an
  // empty status and false. The secret is looked for in headers and body alike.
  return {answer.substr(0, answer.find("\r\n")), answer.find(secret) != std::string::npos};
}

class ProbeBookTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before GTK and the first view start, so that the engine's processes inherit them. FALSE
    // keeps a value that the environment already has.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  }

  void SetUp() override {
    // The zero byte is added as a string of its own, because a string made from a plain literal
    // would stop at it.
    archive::ArchiveWriter writer(std::string("reader program #1!#", 19) + std::string(1, '\0') + "code");
    for (const auto& [name, bytes] : Pages()) writer.Add(name, bytes);
    SimExe::SetSelfImage(writer.Finish());
    eProtocol::InitializeModule();
    ASSERT_TRUE(platform::com::TComServer::Instance().Initialize({}, "/opt/books/probes"));
    eProtocol::RegisterBookNamespace();
    eProtocol::SetServingSwitch(true);

    view = std::make_unique<WebKitView>(&router);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    gtk_container_add(GTK_CONTAINER(window), view->Widget());
    gtk_widget_show_all(window);
    ASSERT_TRUE(SpinUntil([this] { return gtk_widget_get_mapped(view->Widget()); }, 5));
  }

  void TearDown() override {
    // The view is destroyed before the window and before the namespace and server behind its
    // pages; the short spin then dispatches what the destruction left queued.
    view.reset();
    if (window) gtk_widget_destroy(window);
    SpinUntil([] { return false; }, 0.05);
    eProtocol::UnregisterBookNamespace();
    eProtocol::ReleaseBookNamespace();
    platform::com::TComServer::Instance().Finalize();
    SimExe::ReleaseSelfImage();
  }

  std::string Title() const {
    // The title is null until a page has set one, and a std::string must not be built from null.
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view->Widget()));
    return title ? title : "";
  }

  // Opens the probe page with a fragment, as a start page or bookmark may
  // name it, and gives back what every probe found.
  std::map<std::string, std::string> RunProbes(const std::string& url) {
    view->Navigate(url);
    // The page starts as "running" and sets "done" in one step with all results, so a matching
    // title is complete. A wait that runs out is not checked here: the missing results then fail
    // in the caller.
    SpinUntil([this] { return Title().rfind("done", 0) == 0; }, kWaitSeconds);
    // The comparison includes the fragment, so "#top" has to survive the loading.
    EXPECT_EQ(pb::Utf16ToUtf8(view->LocationURL()), url);
    return ParseResults(Title());
  }

  // Has to outlive the view, which is given its address, and so is declared before it.
  pb::urlmon::UrlmonRouter router;
  std::unique_ptr<WebKitView> view;
  GtkWidget* window = nullptr;
};

// What each probe reports in each mode. Folder mode opens the pages as
// local files, and the engine answers a local file's fetch and XHR with
// status 0 and no headers, as browsers do for file: addresses.
struct Probe {
  // Must equal a key of the page's probes object. The exception is topStayed, which the page adds
  // after all probes have ended, to show that the link with a target did not replace the top page.
  const char* name;
  std::string protocolMode;
  std::string folderMode;
};

// These two strings must stay above the table: objects in one source file are initialised in the
// order of their definition, and the table copies from them.
const std::string kJson = "{\"a\":1}";
// The page joins status, content type and body with spaces, and a missing header is written as
// "null". A local data.json therefore reads: 0 null {"a":1}.
const std::string kLocal = "0 null ";
const Probe kProbes[] = {
    {"protocol", "http:", "file:"},
    {"fetchRelative", "200 application/json " + kJson, kLocal + kJson},
    {"fetchAbsolute", "200 application/json " + kJson, kLocal + kJson},
    {"xhrRelative", "200 application/json " + kJson, kLocal + kJson},
    {"xhrAbsolute", "200 application/json " + kJson, kLocal + kJson},
    {"frameRelative", "frame", "frame"},
    {"frameAbsolute", "frame", "frame"},
    {"frameTarget", "frame two", "frame two"},
    {"nonAsciiWritten", "200 text/html cafe page", kLocal + "cafe page"},
    {"nonAsciiEscaped", "200 text/html cafe page", kLocal + "cafe page"},
    {"audio", "canplaythrough", "canplaythrough"},
    {"topStayed", "yes", "yes"},
};

TEST_F(ProbeBookTest, EveryProbePassesInProtocolMode) {
  const auto results = RunProbes("http://quillbook/probes.htm#top");
  for (const Probe& probe : kProbes) {
    SCOPED_TRACE(probe.name);
    // A probe that is missing from the title compares as "(none)", so it fails under its own name
    // and at() is never called for an absent key.
    EXPECT_EQ(results.count(probe.name) ? results.at(probe.name) : "(none)", probe.protocolMode) << Title();
  }
}

TEST_F(ProbeBookTest, EveryProbePassesInFolderMode) {
  testsupport::TempDir folder;
  for (const auto& [name, bytes] : Pages()) testsupport::WriteFile(folder.Path() / name, bytes);
  // The files were written in capitals and the page is opened as probes.htm, which a
  // case-sensitive file system would not find by itself.
  view->SetCaseInsensitiveRoot(folder.Path().string());
  const auto results = RunProbes(pb::UrlFromText(folder.Path().string() + "/probes.htm#top"));
  for (const Probe& probe : kProbes) {
    SCOPED_TRACE(probe.name);
    EXPECT_EQ(results.count(probe.name) ? results.at(probe.name) : "(none)", probe.folderMode) << Title();
  }
}

// A loopback port that nothing listens on, and one that listens but never
// accepts (so a connection to it would wait in its queue).
int FreePort(bool keepListening, int* listening) {
  // The address is left with port 0, which makes the system choose a free one; getsockname then
  // reads back which it was.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  if (keepListening) {
    // The system completes connections to a listening socket without an accept, so an attempt
    // shows up later in the queue. The caller has to close this socket.
    listen(s, 8);
    *listening = s;
  } else {
    // Once closed, the port refuses connections, though nothing reserves it from here on.
    close(s);
  }
  return ntohs(address.sin_port);
}

TEST_F(ProbeBookTest, TheProxyAnswersWhatItCannotForwardWithAPage) {
  const struct {
    const char* what;
    std::string url;
    std::string title;
  } kCases[] = {
      {"nothing listens there", "http://127.0.0.1:" + std::to_string(FreePort(false, nullptr)) + "/page.htm",
       "Bad Gateway"},
      {"the proxy itself", "http://127.0.0.1:" + std::to_string(WebKitView::PageProxyPort()) + "/page.htm",
       "Forbidden"},
  };
  // The two expected titles differ, so the second wait cannot be met by the page left from the
  // first.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    view->Navigate(c.url);
    EXPECT_TRUE(SpinUntil([&] { return Title() == c.title; }, kWaitSeconds)) << Title();
  }
}

TEST_F(ProbeBookTest, AnotherProcessGetsNothingFromTheProxy) {
  // This is the body of the page that the first two requests name, so finding it anywhere in an
  // answer means that the book was served.
  const std::string page = "cafe page";
  int listening = -1;
  const int elsewhere = FreePort(true, &listening);
  const struct {
    const char* what;
    std::string request;
  } kCases[] = {
      {"a book page", "GET http://quillbook/caf%C3%A9.htm HTTP/1.1\r\nHost: quillbook\r\nConnection: close\r\n\r\n"},
      {"with made-up credentials",
       "GET http://quillbook/caf%C3%A9.htm HTTP/1.1\r\nHost: quillbook\r\nProxy-Authorization: Basic "
       "dXNlcjpwYXNzd29yZA==\r\nConnection: close\r\n\r\n"},
      {"a tunnel", "CONNECT quillbook:80 HTTP/1.1\r\nHost: quillbook:80\r\nConnection: close\r\n\r\n"},
      {"a page elsewhere", "GET http://127.0.0.1:" + std::to_string(elsewhere) +
                               "/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"},
  };
  // The proxy is running: the view has asked it for a page.
  ASSERT_EQ(RunProbes("http://quillbook/probes.htm#top").count("protocol"), 1u);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto [status, sawPage] = AskProxyFromAnotherProcess(c.request, page);
    // Twelve characters cover exactly "HTTP/1.1 407", proxy authentication required, and leave the
    // wording after the number open.
    EXPECT_EQ(status.substr(0, 12), "HTTP/1.1 407") << status;
    EXPECT_FALSE(sawPage);
  }
  // Nothing was forwarded: no connection waits at the other server.
  fcntl(listening, F_SETFL, O_NONBLOCK);
  // Non-blocking, accept fails at once on an empty queue. Had the proxy passed on the last
  // request, its connection would be waiting here and accept would return a descriptor of 0 or
  // more.
  EXPECT_LT(accept(listening, nullptr, nullptr), 0);
  close(listening);
}

}  // namespace
