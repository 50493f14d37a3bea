// The store shared by processes: writers at the same moment, and a writer
// killed while it writes.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/Registry.h"
#include "testsupport/TempDir.h"

using platform::registry::RegistryFilePath;
using platform::registry::TRegistry;

namespace {

class StoreProcessTest : public ::testing::Test {
 protected:
  testsupport::TempDir m_dir;
  testsupport::ScopedEnv m_store{"QUILLBOOK_REGISTRY", m_dir / "registry.sqlite3"};
};

// A one-way pipe: the reading side blocks until the other writes or closes.
class Pipe {
 public:
  Pipe() {
    if (pipe(m_fds) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() { CloseFd(m_fds[0]); }
  void CloseWrite() { CloseFd(m_fds[1]); }
  bool WaitByte() {
    char c;
    return read(m_fds[0], &c, 1) == 1;
  }
  void SendByte() {
    const char c = 1;
    if (write(m_fds[1], &c, 1) != 1) _exit(3);
  }

 private:
  static void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int m_fds[2] = {-1, -1};
};

// Runs body in a child process; the child's exit status says whether it
// threw. Nothing of the test framework runs in the child.
template <typename F>
pid_t Spawn(F&& body) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int status = 0;
    try {
      body();
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  return pid;
}

int WaitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

std::string WriterKey(int writer) {
  std::string key = "\\Software\\Quillbook1.0\\Writer";
  key += std::to_string(writer);
  return key;
}

std::string ValueName(long n) {
  std::string name = "v";
  name += std::to_string(n);
  return name;
}

std::string WriterValue(int writer, int n) {
  return "writer " + std::to_string(writer) + " value " + std::to_string(n);
}

TEST_F(StoreProcessTest, TwoProcessesWritingAtOnceBothKeepEveryValue) {
  constexpr int kWriters = 2;
  constexpr int kWrites = 300;
  {
    // The store exists before the race, as it does for a reader that has run before.
    TRegistry registry;
    registry.OpenStore();
  }
  Pipe start;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    children.push_back(Spawn([&, writer] {
      start.CloseWrite();
      start.WaitByte();
      TRegistry registry;
      for (int n = 0; n < kWrites; ++n) {
        // Both open a shared parent with create, so they contend for the same rows too.
        if (!registry.OpenKey(WriterKey(writer), true)) throw std::runtime_error("open failed");
        registry.WriteString(ValueName(n), WriterValue(writer, n));
      }
    }));
  }
  start.CloseRead();
  start.CloseWrite();  // releases both children at the same moment
  for (const pid_t child : children) {
    const int status = WaitStatus(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed, status " << status;
  }

  TRegistry registry;
  for (int writer = 0; writer < kWriters; ++writer) {
    ASSERT_TRUE(registry.OpenKey(WriterKey(writer), false));
    EXPECT_EQ(registry.GetValueNames().size(), static_cast<std::size_t>(kWrites));
    for (int n = 0; n < kWrites; ++n) ASSERT_EQ(registry.ReadString(ValueName(n)), WriterValue(writer, n));
  }
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

TEST_F(StoreProcessTest, AWriterKilledMidWriteLeavesTheOldOrTheNewValue) {
  // Values larger than the page cache spill to the file before the commit,
  // so a kill is likely to land while a transaction is half written.
  const std::string oldValue(12 << 20, 'o');
  const std::string newValue(12 << 20, 'n');
  for (const int delayMs : {0, 3, 7, 12, 20, 31, 45, 60}) {
    SCOPED_TRACE("kill after " + std::to_string(delayMs) + " ms");
    {
      TRegistry registry;
      ASSERT_TRUE(registry.OpenKey("\\Software\\Killed", true));
      registry.WriteString("bookmark", oldValue);
    }
    Pipe running;
    const pid_t child = Spawn([&] {
      running.CloseRead();
      TRegistry registry;
      if (!registry.OpenKey("\\Software\\Killed", true)) throw std::runtime_error("open failed");
      for (long n = 0;; ++n) {
        registry.WriteString("bookmark", n % 2 ? oldValue : newValue);
        // Each pass also creates and removes keys, so several tables change.
        if (!registry.OpenKey("\\Software\\Killed\\Level" + std::to_string(n % 7) + "\\Deep", true))
          throw std::runtime_error("create failed");
        registry.WriteString("n", std::to_string(n));
        registry.DeleteKey("\\Software\\Killed\\Level" + std::to_string((n + 3) % 7));
        registry.OpenKey("\\Software\\Killed", false);
        if (n == 0) running.SendByte();
      }
    });
    running.CloseWrite();
    ASSERT_TRUE(running.WaitByte());
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGKILL);
    const int status = WaitStatus(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended before the kill, status " << status;

    EXPECT_EQ(IntegrityCheck(RegistryFilePath()), "ok");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Killed", false));
    const std::string value = registry.ReadString("bookmark");
    EXPECT_TRUE(value == oldValue || value == newValue) << "value of " << value.size() << " bytes";
    // The store takes writes again after the crash.
    registry.WriteString("after", "written");
    EXPECT_EQ(registry.ReadString("after"), "written");
  }
}

}  // namespace
