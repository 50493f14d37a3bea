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
//
// Needs a display (run under xvfb-run -a -s "-screen 0 1280x1024x24").
//
//   bench_waits [--seconds N]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
  fs::create_directories(folder);
  const fs::path book = folder / "book";
  fs::copy_file(QUILLBOOK_SAMPLE_BOOK, book);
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

}  // namespace

int main(int argc, char** argv) {
  double seconds = 4;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(2.0, std::atof(argv[i + 1]));
  }
  std::printf("%-52s %8s %8s %10s\n", "wait", "wall s", "cpu s", "cpu/wall");
  RunPauseInWindow(seconds);
  RunHandOffWait(seconds);
  std::printf("\nTarget: processor time at most 5 %% of the wait's wall time.\n");
  return 0;
}
