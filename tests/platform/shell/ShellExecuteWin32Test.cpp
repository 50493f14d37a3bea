// The shell's "open" on Windows is the system's: these cases check that our
// arguments reach it as given, through the system's own command processor.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/shell/ShellExecute.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::shell;

namespace {

// Waits up to ten seconds for the file to hold a whole line and answers
// its content: the writer makes the file before it writes into it.
std::string WaitForLine(const fs::path& path) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + seconds(10);
  std::string content = "(not written)";
  while (steady_clock::now() < deadline) {
    try {
      content = testsupport::ReadFile(path);
      if (content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0) break;
    } catch (const std::exception&) {
      // Not there yet, or still held by its writer.
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return content;
}

}  // namespace

TEST(ShellExecute, StartsAProgramWithItsParametersInTheGivenFolderWithoutWaiting) {
  testsupport::TempDir dir;
  // The command processor writes the word into a file named relative to its
  // working folder, which is the one given here.
  const auto result = ShellExecuteUtf8(nullptr, "open", "cmd.exe", "/c echo deltemp>out.txt",
                                       dir.Path().string(), kSwHide);
  EXPECT_GT(result, 32);
  EXPECT_EQ(WaitForLine(dir.Path() / "out.txt"), "deltemp\r\n");
}

TEST(ShellExecute, Failures) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    std::string file;
    std::intptr_t expected;
  };
  const Case cases[] = {
      {"missing file", dir / "missing.exe", kSeErrFnf},
      {"empty file", "", kSeErrFnf},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShellExecuteUtf8(nullptr, "open", c.file, "", "", kSwShow), c.expected) << c.what;
}
