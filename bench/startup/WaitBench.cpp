// Processor time spent in the start-up's waits, as a share of their wall
// time: the waits sleep in the window loop until a message, a timer or
// their deadline, so the share stays near zero while each message is still
// handled as it comes.
//
// 1. In this process, on the GTK back end with a shown window: the
//    start-up guards' pause (SimExe::PauseMs through the application's
//    wait) with a 20 ms timer ticking all along; the ticks handled are
//    counted.
// 2. The built reader as a user meets it: a copy of a book beside a running
//    temp0a0.exe, started with "deltemp", waits for that program to end
//    before it deletes it. The reader's processor time is read from
//    /proc/PID/stat over a stretch of that wait.
// 3. The built reader in folder mode, waiting for its first page: the page
//    holds a picture from a local server that answers only after a while,
//    so the page stays loading; the reader's time is read over that stretch.
//
// Needs a display (run under xvfb-run -a -s "-screen 0 1280x1024x24").
//
//   bench_waits [--seconds N] [--reader PROGRAM]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "archive/StartupGuards.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/gtk/GtkBackend.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc/PID/stat; negative
// when it cannot be read.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis; utime and stime
  // are the 14th and 15th fields of the line.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::atof(field.c_str());
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The reader whose waits are measured: the one built here, or another
// given with --reader (a former build, to compare).
std::string g_reader = QUILLBOOK_READER;

// Packs a book of one page in the folder; empty when that fails.
fs::path MakeBook(const fs::path& folder, const std::string& features, const std::string& page) {
  fs::create_directories(folder / "pages");
  std::ofstream(folder / "pages" / "index.htm") << page;
  std::ofstream(folder / "settings.ini") << "[cSettings]\nDATA=" << features << "\nhome=index.htm\n";
  const fs::path book = folder / "book";
  const std::string build = std::string("'") + QUILLBOOK_PACK + "' build '" + (folder / "pages").string() + "' -o '" +
                            book.string() + "' --reader '" + g_reader + "' --settings '" +
                            (folder / "settings.ini").string() + "' > /dev/null";
  return std::system(build.c_str()) == 0 ? book : fs::path();
}

void RunPauseInWindow(double seconds) {
  platform::ui::TApplication app(std::make_unique<platform::ui::gtk::GtkBackend>());
  auto* form = app.CreateForm<platform::ui::TForm>();
  form->SetBounds(50, 50, 320, 200);
  form->Show();
  for (int i = 0; i < 50; ++i) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int ticks = 0;
  const platform::ui::TimerId timer = app.GetBackend().StartTimer(20, [&ticks] { ++ticks; });
  const auto ms = static_cast<std::uint32_t>(seconds * 1000);
  const double cpuBefore = OwnCpuSeconds();
  const Clock::time_point start = Clock::now();
  SimExe::PauseMs(ms, [&app](std::uint32_t left) { app.WaitMessages(left); });
  const double wall = SecondsSince(start);
  const double cpu = OwnCpuSeconds() - cpuBefore;
  app.GetBackend().StopTimer(timer);
  std::printf("%-52s %8.2f %8.3f %8.1f %%   %d of %d timer ticks handled\n", "guards' pause, GTK window, 20 ms timer",
              wall, cpu, 100.0 * cpu / wall, ticks, static_cast<int>(wall * 1000 / 20));
}

void RunHandOffWait(double seconds) {
  const fs::path folder = fs::path(QUILLBOOK_BENCH_CACHE) / "waits";
  fs::remove_all(folder);
  const fs::path book = MakeBook(folder, "000001", "<p>a page</p>");
  if (book.empty()) {
    std::printf("%-52s could not be measured (the book was not built)\n", "hand-off wait, the built reader");
    return;
  }
  // A running program under the hand-off name: the copy waits for it to end.
  const fs::path handOff = folder / "temp0a0.exe";
  fs::copy_file("/bin/sleep", handOff);
  fs::permissions(handOff, fs::perms::owner_all);
  const double holdSeconds = seconds + 2;
  const pid_t holder = fork();
  if (holder == 0) {
    execl(handOff.c_str(), "temp0a0.exe", std::to_string(holdSeconds).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const pid_t reader = fork();
  if (reader == 0) {
    execl(book.c_str(), "book", "deltemp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The reader's own start-up first, then a stretch of the wait alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const double cpuBefore = ProcessCpuSeconds(reader);
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds - 1));
  const double cpu = ProcessCpuSeconds(reader) - cpuBefore;
  const double wall = SecondsSince(start);
  const bool stillWaiting = fs::exists(handOff);
  waitpid(holder, nullptr, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const bool deleted = !fs::exists(handOff);
  kill(reader, SIGTERM);
  waitpid(reader, nullptr, 0);
  if (cpuBefore < 0 || !stillWaiting) {
    std::printf("%-52s could not be measured (the reader did not wait)\n", "hand-off wait, the built reader");
    return;
  }
  std::printf("%-52s %8.2f %8.3f %8.1f %%   hand-off file %s once released\n",
              "hand-off wait, the built reader (deltemp)", wall, cpu, 100.0 * cpu / wall,
              deleted ? "deleted" : "NOT deleted");
  fs::remove_all(folder);
}

// A local server that takes one connection and answers it only when told.
class HoldingServer {
 public:
  HoldingServer() {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 4);
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~HoldingServer() {
    if (m_client >= 0) close(m_client);
    close(m_listener);
  }
  int Port() const { return m_port; }
  // Waits for the request, at most the time given.
  bool Accept(int seconds) {
    timeval timeout{seconds, 0};
    setsockopt(m_listener, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    m_client = accept(m_listener, nullptr, nullptr);
    return m_client >= 0;
  }
  void Answer() {
    const char reply[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (write(m_client, reply, sizeof reply - 1) < 0) return;
  }

 private:
  int m_listener = -1;
  int m_client = -1;
  int m_port = 0;
};

void RunFirstPageWait(double seconds) {
  const fs::path folder = fs::path(QUILLBOOK_BENCH_CACHE) / "waits-folder";
  fs::remove_all(folder);
  HoldingServer server;
  const fs::path book =
      MakeBook(folder, "000000000000000001",
               "<html><body><p>first page</p><img src=\"http://127.0.0.1:" + std::to_string(server.Port()) +
                   "/held.png\"></body></html>");
  if (book.empty()) {
    std::printf("%-52s could not be measured (the book was not built)\n", "first-page wait, folder mode");
    return;
  }
  const pid_t reader = fork();
  if (reader == 0) {
    execl(book.c_str(), "book", static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool asked = server.Accept(30);
  double cpu = -1;
  double wall = 0;
  if (asked) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpuBefore = ProcessCpuSeconds(reader);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds - 1));
    cpu = ProcessCpuSeconds(reader) - cpuBefore;
    wall = SecondsSince(start);
    server.Answer();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
  kill(reader, SIGTERM);
  waitpid(reader, nullptr, 0);
  if (!asked || cpu < 0) {
    std::printf("%-52s could not be measured (the page never asked for its picture)\n",
                "first-page wait, folder mode");
    return;
  }
  std::printf("%-52s %8.2f %8.3f %8.1f %%\n", "first-page wait, folder mode, the built reader", wall, cpu,
              100.0 * cpu / wall);
  fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 4;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(2.0, std::atof(argv[i + 1]));
    if (std::strcmp(argv[i], "--reader") == 0) g_reader = argv[i + 1];
  }
  std::printf("%-52s %8s %8s %10s\n", "wait", "wall s", "cpu s", "cpu/wall");
  RunPauseInWindow(seconds);
  RunHandOffWait(seconds);
  RunFirstPageWait(seconds);
  std::printf("\nTarget: processor time at most 5 %% of the wait's wall time.\n");
  return 0;
}
