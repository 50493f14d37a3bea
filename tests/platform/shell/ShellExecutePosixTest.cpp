/*
 * Starts a small shell script through ShellExecuteUtf8 and checks the report it writes about its
 * working folder and arguments. MakeScript puts the script into a temporary folder, the call
 * returns while the script runs on its own, and WaitForFile polls until the report is there. The
 * first parameter of a started script therefore has to be the path of the report. A result above
 * 32 means started; the failure cases compare the exact error code instead.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

#include "platform/shell/ShellExecute.h"
#include "platform/system/Folders.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::shell;

namespace {

// A program that writes its working folder and each argument in brackets to
// the file named by its first argument; the rename makes the file appear
// complete.
constexpr const char* kScript =
    "#!/bin/sh\n"
    "out=\"$1\"\n"
    "shift\n"
    "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

// The permissions replace those the file was written with by read, write and execute for the
// owner; without the execute bit the system would refuse to start the script.
std::string MakeScript(const testsupport::TempDir& dir, const std::string& name) {
  const std::string path = dir / name;
  testsupport::WriteFile(path, kScript);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Waits up to ten seconds for the file to appear and answers its content.
std::string WaitForFile(const std::string& path) {
  using namespace std::chrono;
  // The steady clock keeps the limit at ten seconds even if the system time is set meanwhile.
  const auto deadline = steady_clock::now() + seconds(10);
  while (!fs::exists(path) && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(10));
  // On a timeout the placeholder text reaches the comparison, so the test fails with a readable
  // message.
  return fs::exists(path) ? testsupport::ReadFile(path) : std::string("(not written)");
}

}  // namespace

TEST(ShellExecute, StartsAnExecutableWithItsParametersWithoutWaiting) {
  testsupport::TempDir dir;
  const auto script = MakeScript(dir, "book program");
  const auto out = dir / "out.txt";
  // The last parameter reads a\"b once C++ has taken its own escapes away, and must arrive as a"b.
  // The pair of quotes before it must arrive as an empty argument, not vanish.
  const auto result = ShellExecuteUtf8(nullptr, "open", script, "\"" + out + "\" deltemp \"two words\" \"\" a\\\"b",
                                   dir.Path().string(), kSwShow);
  EXPECT_GT(result, 32);
  // The program is not our child: nothing is left to reap, now or later.
  int status = 0;
  // With WNOHANG a child still running would give 0 and a finished one its process id; -1 with
  // ECHILD means that this process has no child at all.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(WaitForFile(out), fs::canonical(dir.Path()).string() + "\n[deltemp]\n[two words]\n[]\n[a\"b]\n");
}

// The operation is accepted in capitals as well.
TEST(ShellExecute, RelativeProgramNameIsTakenFromTheGivenFolder) {
  testsupport::TempDir dir;
  MakeScript(dir, "run.sh");
  const auto out = dir / "relative.txt";
  EXPECT_GT(ShellExecuteUtf8(nullptr, "OPEN", "run.sh", "\"" + out + "\" x", dir.Path().string(), kSwShow), 32);
  EXPECT_EQ(WaitForFile(out), fs::canonical(dir.Path()).string() + "\n[x]\n");
}

TEST(ShellExecute, ParametersAreNeverReadByACommandInterpreter) {
  testsupport::TempDir dir;
  const auto script = MakeScript(dir, "run.sh");
  const auto out = dir / "words.txt";
  const auto marker = dir / "marker";
  // The marker path stands outside quotes, so it must not contain a blank, or it would be split
  // into further arguments.
  ASSERT_GT(ShellExecuteUtf8(nullptr, "open", script, "\"" + out + "\" ;touch " + marker + " $(touch " + marker + ")",
                         "", kSwShow),
            32);
  const auto written = WaitForFile(out);
  // Only a part is searched for, because no working folder was given and the first line of the
  // report is left open.
  EXPECT_NE(written.find("[;touch]\n[" + marker + "]\n[$(touch]\n[" + marker + ")]\n"), std::string::npos)
      << written;
  // Means something only after the report has arrived: by then an interpreter would have run the
  // touch commands.
  EXPECT_FALSE(fs::exists(marker));
}

TEST(ShellExecute, Failures) {
  testsupport::TempDir dir;
  const auto script = MakeScript(dir, "run.sh");
  testsupport::WriteFile(dir / "plain.sh", kScript);  // not executable
  struct Case {
    const char* what;
    std::string operation;
    std::string file;
    std::string directory;
    std::intptr_t expected;
  };
  // Each row spoils one thing: the script exists where the working folder or the operation is
  // wrong, and the folder exists where the relative name is not in it.
  const Case cases[] = {
      {"missing file", "open", dir / "missing.exe", "", kSeErrFnf},
      {"empty file", "open", "", "", kSeErrFnf},
      {"relative name not in the folder", "open", "run.sh", dir / "..", kSeErrFnf},
      {"missing working folder", "open", script, dir / "nowhere", kSeErrPnf},
      {"operation other than open", "print", script, "", kSeErrNoAssoc},
      {"a scheme nobody handles", "open", "quillbook-no-such-scheme:page", "", kSeErrNoAssoc},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShellExecuteUtf8(nullptr, c.operation, c.file, "", c.directory, kSwShow), c.expected) << c.what;
}
