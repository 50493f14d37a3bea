// The start-up guards in a temporary folder: the program file is a file of
// the test's own, and starting programs, the quit request, the tick counter
// and the attribute change that a read-only medium refuses are recorded or
// played by the test.
#include "archive/StartupGuards.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "archive/CloseRequest.h"
#include "archive/SimExe.h"
#include "platform/system/Exception.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Paths.h"
#include "testsupport/ChildProgram.h"
#include "testsupport/TempDir.h"
#if !defined(_WIN32)
#include "testsupport/ChildMemory.h"
#endif

namespace {

namespace fs = std::filesystem;
using SimExe::TStartupHooks;

struct Started {
  std::string operation;
  std::string file;
  std::string parameters;
  std::string directory;
  int showCommand;
  bool operator==(const Started&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Started& s) {
  return out << s.operation << " " << s.file << " [" << s.parameters << "] in [" << s.directory << "] show "
             << s.showCommand;
}

// Whether the file may be started as a program: any file may on Windows.
bool IsExecutable(const std::string& path) {
#if defined(_WIN32)
  return fs::is_regular_file(path);
#else
  return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
#endif
}

// The read-only attribute as the system has it: no write bit on Linux.
void MakeReadOnly(const std::string& path) {
  ASSERT_EQ(platform::system::FileSetAttr(path, platform::system::FileGetAttr(path) | platform::system::faReadOnly), 0);
}

class StartupGuardsTest : public ::testing::Test {
 protected:
  StartupGuardsTest() : m_savedDir(platform::system::GetCurrentDir()) {
    fs::create_directories(m_dir.Path() / "drive");
    fs::create_directories(m_dir.Path() / "elsewhere");
    // Started from another folder: the guards move to the program's own.
    platform::system::SetCurrentDir(m_dir / "elsewhere");
    SimExe::ReleaseSelfImage();
  }
  ~StartupGuardsTest() override {
    platform::system::SetCurrentDir(m_savedDir);
    SimExe::ReleaseSelfImage();
  }

  // A program file of that name whose byte at file offset 2 is byte2.
  std::string WriteProgram(const std::string& name, char byte2 = 'P') {
    archive::ArchiveWriter writer(std::string("MZ") + byte2 + std::string("\x90\x00 program #1!#", 14));
    writer.Add("XSE1.MOXE", "[cSettings]\r\n" + name + "\r\n");
    m_programBytes = writer.Finish();
    const std::string path = m_dir / name;
    testsupport::WriteFile(path, m_programBytes);
    return path;
  }

  // Hooks that record what the guards start and post. The module image
  // byte is read from the program file, as the loaded image mirrors it; the
  // clock moves one millisecond for every round of message processing.
  TStartupHooks Hooks(const std::string& programFile, const std::string& firstArgument = {}) {
    TStartupHooks hooks;
    hooks.programFile = programFile;
    hooks.driveRoot = DriveRoot();
    hooks.firstArgument = firstArgument;
    hooks.waitMessages = [this](std::uint32_t) {
      ++m_processed;
      ++m_clock;
      if (m_processed > 1000000) throw std::logic_error("the wait does not end");
    };
    hooks.postQuit = [this] { ++m_quits; };
    hooks.loadedImageByte = [programFile](std::int64_t n) {
      return static_cast<std::uint8_t>(testsupport::ReadFile(programFile).at(static_cast<std::size_t>(n - 1)));
    };
    hooks.shellExecute = [this](void* owner, const std::string& operation, const std::string& file,
                                const std::string& parameters, const std::string& directory, int showCommand) {
      EXPECT_EQ(owner, nullptr);
      m_started.push_back({operation, file, parameters, directory, showCommand});
    };
    hooks.tickCount = [this] { return m_clock; };
    return hooks;
  }

  std::string LeftoverPath() const { return m_dir / "temp0a0.exe"; }
  // The test's own folder stands for the system drive's root.
  std::string DriveRoot() const { return platform::system::WithClosingSeparator(m_dir / "drive"); }
  std::string RelaunchCopyPath(const std::string& program) const {
    return SimExe::RelaunchCopyPath(program, DriveRoot());
  }

  testsupport::TempDir m_dir;
  std::string m_savedDir;
  std::string m_programBytes;
  std::vector<Started> m_started;
  int m_quits = 0;
  int m_processed = 0;
  std::uint32_t m_clock = 1000;
};

// --- The read-only program file, and whether the later steps run after it.

struct ReadOnlyCase {
  const char* name;
  bool readOnly;
  char byte2;
  bool mediumRefusesChange;
  bool copyThereBefore;
  bool expectStillReadOnly;
  bool expectCopyStarted;
  bool expectLeftoverDeleted;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.name; }

class ReadOnlyProgramTest : public StartupGuardsTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyProgramTest, ClearsTheAttributeOrRelaunchesFromACopy) {
  const ReadOnlyCase& c = GetParam();
  const std::string program = WriteProgram("book.exe", c.byte2);
  if (c.readOnly) MakeReadOnly(program);
  testsupport::WriteFile(LeftoverPath(), "left over");
  const std::string copy = RelaunchCopyPath(program);
  ASSERT_EQ(copy, (m_dir.Path() / "drive" / "book.exe" / "book.exe").string());
  const std::string otherBook = "another book of the same name";
  if (c.copyThereBefore) testsupport::WriteFile(copy, otherBook);

  TStartupHooks hooks = Hooks(program, "deltemp");
  std::vector<std::string> attributeChanges;
  if (c.mediumRefusesChange) {
    hooks.fileSetAttr = [&attributeChanges](const std::string& path, int) {
      attributeChanges.push_back(path);
      return EROFS;
    };
  }
  SimExe::RunStartupGuards(hooks);

  EXPECT_EQ(platform::system::GetCurrentDir(), m_dir.Path().string());
  EXPECT_EQ(platform::system::FileIsReadOnly(program), c.expectStillReadOnly);
  EXPECT_EQ(testsupport::ReadFile(program), m_programBytes);
  if (c.mediumRefusesChange) {
    EXPECT_EQ(attributeChanges, std::vector<std::string>{program});
  }
  EXPECT_EQ(platform::system::FileExists(LeftoverPath()), !c.expectLeftoverDeleted);
  if (c.expectCopyStarted) {
    EXPECT_EQ(m_started, (std::vector<Started>{{"open", copy, "", "", 5}}));
    EXPECT_EQ(m_quits, 1);
    EXPECT_EQ(testsupport::ReadFile(copy), c.copyThereBefore ? otherBook : m_programBytes);
    if (!c.copyThereBefore) {
      EXPECT_TRUE(IsExecutable(copy));
    }
  } else {
    EXPECT_TRUE(m_started.empty()) << m_started.front();
    EXPECT_EQ(m_quits, 0);
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Guards, ReadOnlyProgramTest,
    ::testing::Values(
        ReadOnlyCase{"WritableProgram", false, 'P', false, false, false, false, true},
        // The switch byte only matters for a read-only file.
        ReadOnlyCase{"WritableProgramWithSwitchOff", false, '\0', false, false, false, false, true},
        ReadOnlyCase{"ReadOnlyOnAWritableDisk", true, 'P', false, false, false, false, true},
        // Switched off: the attribute stays and the later steps are skipped.
        ReadOnlyCase{"ReadOnlyWithSwitchOff", true, '\0', false, false, true, false, false},
        ReadOnlyCase{"ReadOnlyMediumFirstStart", true, 'P', true, false, true, true, true},
        // A copy already there is started as it is, whatever it holds.
        ReadOnlyCase{"ReadOnlyMediumLaterStart", true, 'P', true, true, true, true, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(StartupGuardsTest, ReadOnlyHandOffProgramWithSwitchOffDoesNotHandOff) {
  const std::string program = WriteProgram("temp0a0.exe", '\0');
  MakeReadOnly(program);
  const std::string target = m_dir / "book.exe";
  testsupport::WriteFile(target, "the book as it was");
  SimExe::RunStartupGuards(Hooks(program, target));
  EXPECT_TRUE(platform::system::FileIsReadOnly(program));
  EXPECT_EQ(testsupport::ReadFile(target), "the book as it was");
  EXPECT_TRUE(m_started.empty());
  EXPECT_EQ(m_quits, 0);
}

TEST_F(StartupGuardsTest, RelaunchCopyThatCannotBeWrittenRaisesCannotCreateFile) {
  const std::string program = WriteProgram("book.exe");
  MakeReadOnly(program);
  // A file where the relaunch folder should go: the folder cannot be made.
  testsupport::WriteFile(m_dir.Path() / "drive" / "book.exe", "in the way");
  TStartupHooks hooks = Hooks(program);
  hooks.fileSetAttr = [](const std::string&, int) { return EROFS; };
  try {
    SimExe::RunStartupGuards(hooks);
    FAIL() << "no error";
  } catch (const platform::system::EFCreateError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file " + RelaunchCopyPath(program));
  }
  EXPECT_TRUE(m_started.empty());
  EXPECT_EQ(m_quits, 0);
}

// --- The leftover hand-off file.

struct LeftoverCase {
  const char* name;
  std::string argument;
  bool leftoverThere;
  bool expectDeleted;
  std::string leftoverName = "temp0a0.exe";  // the hand-off runs under any letter case
};

void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.name; }

class LeftoverTest : public StartupGuardsTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverTest, DeltempRemovesTheLeftoverInTheProgramsFolder) {
  const LeftoverCase& c = GetParam();
  const std::string program = WriteProgram("book.exe");
  const std::string leftover = m_dir / c.leftoverName;
  if (c.leftoverThere) testsupport::WriteFile(leftover, "left over");
  // One in the folder the program was started from is none of its business.
  const std::string elsewhere = m_dir / "elsewhere/temp0a0.exe";
  testsupport::WriteFile(elsewhere, "not ours");

  SimExe::RunStartupGuards(Hooks(program, c.argument));

  EXPECT_EQ(platform::system::FileExists(leftover), c.leftoverThere && !c.expectDeleted);
  EXPECT_TRUE(platform::system::FileExists(elsewhere));
  EXPECT_TRUE(m_started.empty());
  EXPECT_EQ(m_quits, 0);
  EXPECT_EQ(m_processed, 0);
}

INSTANTIATE_TEST_SUITE_P(Guards, LeftoverTest,
                         ::testing::Values(LeftoverCase{"Deltemp", "deltemp", true, true},
                                           LeftoverCase{"DeltempWithNothingThere", "deltemp", false, false},
                                           LeftoverCase{"AllCapitals", "DELTEMP", true, false},
                                           LeftoverCase{"MixedCase", "Deltemp", true, false},
                                           LeftoverCase{"LongerArgument", "deltemp2", true, false},
                                           LeftoverCase{"NoArgument", "", true, false},
                                           LeftoverCase{"CapitalisedLeftover", "deltemp", true, true, "TEMP0A0.EXE"},
                                           LeftoverCase{"MixedCaseLeftover", "deltemp", true, true, "Temp0A0.exe"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(StartupGuardsTest, DeltempRetriesEveryTenMillisecondsAndClearsTheAttribute) {
  const std::string program = WriteProgram("book.exe");
  testsupport::WriteFile(LeftoverPath(), "left over");
  MakeReadOnly(LeftoverPath());
  TStartupHooks hooks = Hooks(program, "deltemp");
  // The other copy of the program ends after three attempts.
  int attempts = 0;
  std::vector<std::uint32_t> attemptTimes;
  hooks.deleteFile = [&](const std::string& path) {
    attemptTimes.push_back(m_clock);
    return ++attempts > 3 && platform::system::RemoveFile(path);
  };
  std::vector<int> attributes;
  hooks.fileSetAttr = [&attributes](const std::string& path, int attr) {
    attributes.push_back(attr);
    return platform::system::FileSetAttr(path, attr);
  };
  SimExe::RunStartupGuards(hooks);

  EXPECT_FALSE(platform::system::FileExists(LeftoverPath()));
  ASSERT_EQ(attemptTimes.size(), 4u);
  for (std::size_t i = 1; i < attemptTimes.size(); ++i) EXPECT_GE(attemptTimes[i] - attemptTimes[i - 1], 10u);
  // Cleared once: after that the file no longer has the attribute.
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_EQ(attributes[0] & platform::system::faReadOnly, 0);
}

TEST_F(StartupGuardsTest, AFileThatStaysUndeletableIsGivenUpAfterTheRetryLimit) {
  const std::string program = WriteProgram("book.exe");
  testsupport::WriteFile(LeftoverPath(), "held by a running program");
  TStartupHooks hooks = Hooks(program, "deltemp");
  hooks.retryLimitMs = 500;
  hooks.deleteFile = [](const std::string&) { return false; };
  const std::uint32_t start = m_clock;
  SimExe::RunStartupGuards(hooks);
  EXPECT_TRUE(platform::system::FileExists(LeftoverPath()));
  EXPECT_GE(m_clock - start, 500u);
  EXPECT_LT(m_clock - start, 500u + 20u);
}

TEST_F(StartupGuardsTest, ACloseRequestEndsTheWaitAtOnce) {
  const std::string program = WriteProgram("temp0a0.exe");
  const std::string target = m_dir / "reader.exe";
  testsupport::WriteFile(target, "a reader that keeps running");
  TStartupHooks hooks = Hooks(program, target);
  hooks.deleteFile = [](const std::string&) { return false; };
  hooks.waitMessages = [this](std::uint32_t) {
    if (++m_processed == 5) SimExe::RequestClose();
    ++m_clock;
  };
  SimExe::RunStartupGuards(hooks);
  SimExe::ForgetCloseRequest();
  EXPECT_LT(m_processed, 20);
  EXPECT_EQ(testsupport::ReadFile(target), "a reader that keeps running");
  EXPECT_TRUE(m_started.empty());
}

// A copy that its user may not write to (another's, say) is read-only for
// good; started from the relaunch place it goes on there instead of starting
// itself again.
TEST_F(StartupGuardsTest, TheRelaunchCopyItselfNeverRelaunches) {
  WriteProgram("book.exe");
  const std::string copy = RelaunchCopyPath(m_dir / "book.exe");
  testsupport::WriteFile(copy, m_programBytes);
  MakeReadOnly(copy);
  testsupport::WriteFile(fs::path(copy).parent_path() / "temp0a0.exe", "left over");
  TStartupHooks hooks = Hooks(copy, "deltemp");
  hooks.fileSetAttr = [](const std::string&, int) { return EROFS; };
  SimExe::RunStartupGuards(hooks);
  EXPECT_TRUE(m_started.empty()) << m_started.front();
  EXPECT_EQ(m_quits, 0);
  // The start goes on: the leftover beside the copy is removed.
  EXPECT_FALSE(fs::exists(fs::path(copy).parent_path() / "temp0a0.exe"));
}

// A named pipe is no program: it is neither waited for nor written into,
// whichever guard meets it, and nothing waits for a reader of it. Each case
// runs in a child process with an alarm, so that a guard that waits for ever
// fails the test instead of hanging it.
TEST_F(StartupGuardsTest, ANamedPipeIsNeitherWaitedForNorReplaced) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows keeps named pipes apart from the folders of files (\\\\.\\pipe\\): no folder can hold one";
#else
  struct Case {
    const char* what;
    std::string programName;
    std::string argument;
    std::string pipe;
    std::string answer;
  };
  const std::string target = m_dir / "reader.exe";
  const Case cases[] = {
      {"the leftover hand-off file", "book.exe", "deltemp", m_dir / "temp0a0.exe", "done"},
      {"the hand-off target", "temp0a0.exe", target, target, "exception: Cannot create file " + target},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string program = WriteProgram(c.programName);
    ASSERT_EQ(::mkfifo(c.pipe.c_str(), 0600), 0);
    const TStartupHooks hooks = Hooks(program, c.argument);
    const auto outcome = testsupport::RunInChild([&] {
      ::alarm(10);
      if (platform::system::FileIsRunningProgram(c.pipe)) return std::string("taken for a running program");
      SimExe::RunStartupGuards(hooks);
      return std::string("done");
    });
    ASSERT_TRUE(outcome.finished) << "the guards waited";
    EXPECT_EQ(outcome.answer, c.answer);
    EXPECT_TRUE(fs::is_fifo(c.pipe));
    fs::remove(c.pipe);
  }
#endif
}

// --- The hand-off.

enum class Target { Absent, Present, ReadOnly };

struct HandOffCase {
  const char* name;
  std::string programName;
  std::string argument;  // "<dir>/" stands for the test folder
  Target target;
  bool expectHandOff;
};

void PrintTo(const HandOffCase& c, std::ostream* out) { *out << c.name; }

class HandOffTest : public StartupGuardsTest, public ::testing::WithParamInterface<HandOffCase> {};

TEST_P(HandOffTest, ReplacesTheTargetWithItsOwnBytesAndStartsIt) {
  const HandOffCase& c = GetParam();
  const std::string program = WriteProgram(c.programName);
  std::string argument = c.argument;
  if (argument.rfind("<dir>/", 0) == 0) argument = m_dir / argument.substr(6);
  const std::string targetPath = m_dir / "reader.exe";
  const std::string oldBook = "the old book";
  if (c.target != Target::Absent) testsupport::WriteFile(targetPath, oldBook);
  if (c.target == Target::ReadOnly) MakeReadOnly(targetPath);
  // Whatever was in memory before, the hand-off reads its own file afresh.
  SimExe::SetSelfImage("an outdated image");

  SimExe::RunStartupGuards(Hooks(program, argument));

  if (!c.expectHandOff) {
    EXPECT_TRUE(m_started.empty()) << m_started.front();
    EXPECT_EQ(m_quits, 0);
    if (c.target != Target::Absent) {
      EXPECT_EQ(testsupport::ReadFile(targetPath), oldBook);
    }
    return;
  }
  EXPECT_EQ(testsupport::ReadFile(targetPath), m_programBytes);
  EXPECT_TRUE(IsExecutable(targetPath));
  EXPECT_FALSE(platform::system::FileIsReadOnly(targetPath));
  EXPECT_EQ(m_started, (std::vector<Started>{{"open", argument, "deltemp", "", 5}}));
  EXPECT_EQ(m_quits, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Guards, HandOffTest,
    ::testing::Values(HandOffCase{"LowerCaseName", "temp0a0.exe", "<dir>/reader.exe", Target::Present, true},
                      HandOffCase{"CapitalName", "TEMP0A0.EXE", "<dir>/reader.exe", Target::Present, true},
                      HandOffCase{"MixedCaseName", "Temp0A0.Exe", "<dir>/reader.exe", Target::Absent, true},
                      HandOffCase{"ReadOnlyTarget", "temp0a0.exe", "<dir>/reader.exe", Target::ReadOnly, true},
                      // A relative target lies in the program's folder.
                      HandOffCase{"RelativeTarget", "temp0a0.exe", "reader.exe", Target::Present, true},
                      HandOffCase{"OtherName", "temp0a0.exe.old", "<dir>/reader.exe", Target::Present, false},
                      HandOffCase{"NameWithPrefix", "xtemp0a0.exe", "<dir>/reader.exe", Target::Present, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(StartupGuardsTest, HandOffWaitsForTheTargetsProgramToEnd) {
  const std::string program = WriteProgram("temp0a0.exe");
  const std::string target = m_dir / "reader.exe";
  testsupport::WriteFile(target, "the running reader");
  TStartupHooks hooks = Hooks(program, target);
  int attempts = 0;
  hooks.deleteFile = [&](const std::string& path) {
    // Still running: nothing is started before it has ended.
    EXPECT_TRUE(m_started.empty());
    return ++attempts > 5 && platform::system::RemoveFile(path);
  };
  const std::uint32_t start = m_clock;
  SimExe::RunStartupGuards(hooks);
  EXPECT_EQ(attempts, 6);
  EXPECT_GE(m_clock - start, 50u);
  EXPECT_EQ(testsupport::ReadFile(target), m_programBytes);
  EXPECT_EQ(m_started.size(), 1u);
  EXPECT_EQ(m_quits, 1);
}

// The whole wait with a real program: the target runs, the system's own
// answers say so, and the hand-off goes on once it has ended.
TEST_F(StartupGuardsTest, HandOffWaitsForARunningProgramWithTheSystemsOwnAnswers) {
  const std::string program = WriteProgram("temp0a0.exe");
  const std::string target = m_dir / "reader.exe";
  fs::copy_file(testsupport::WaitingProgramPath(), target);
  testsupport::TChildProgram reader(target, "1500");
  for (int i = 0; i < 1000 && !platform::system::FileIsRunningProgram(target); ++i) {
    ASSERT_FALSE(reader.WaitForEnd(10)) << "the reader did not start";
  }
  TStartupHooks hooks = Hooks(program, target);
  hooks.deleteFile = {};
  hooks.tickCount = {};
  hooks.waitMessages = [this](std::uint32_t ms) {
    ++m_processed;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 1)));
  };
  SimExe::RunStartupGuards(hooks);
  EXPECT_TRUE(reader.WaitForEnd(0)) << "replaced while it still ran";
  EXPECT_GT(m_processed, 0);
  EXPECT_EQ(testsupport::ReadFile(target), m_programBytes);
  EXPECT_EQ(m_started, (std::vector<Started>{{"open", target, "deltemp", "", 5}}));
  EXPECT_EQ(m_quits, 1);
}

TEST_F(StartupGuardsTest, HandOffWithoutATargetRaisesCannotCreateFile) {
  const std::string program = WriteProgram("TEMP0A0.EXE");
  try {
    SimExe::RunStartupGuards(Hooks(program));
    FAIL() << "no error";
  } catch (const platform::system::EFCreateError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file ");
  }
  EXPECT_TRUE(m_started.empty());
  EXPECT_EQ(m_quits, 0);
}

TEST_F(StartupGuardsTest, HandOffFromAnUnreadableProgramFileRaisesCannotOpenFile) {
  const std::string program = m_dir / "TEMP0A0.EXE";
  try {
    SimExe::RunStartupGuards(Hooks(program, m_dir / "reader.exe"));
    FAIL() << "no error";
  } catch (const platform::system::EFOpenError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + program);
  }
  EXPECT_TRUE(m_started.empty());
}

// --- PauseMs.

struct PauseCase {
  const char* name;
  std::uint32_t start;
  std::uint32_t ms;
  // How far the clock moves in one wait for messages: a message that ends
  // the wait early, or none (0: the wait sleeps all it is given).
  std::uint32_t messageEvery;
  std::uint32_t waits;
};

void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

class PauseTest : public ::testing::TestWithParam<PauseCase> {};

// The time left goes to the wait for messages, which sleeps until a message
// comes: a pause without messages is one wait, never a loop of turns.
TEST_P(PauseTest, HandsTheTimeLeftToTheWaitUntilItHasPassed) {
  const PauseCase& c = GetParam();
  std::uint32_t clock = c.start;
  std::vector<std::uint32_t> given;
  SimExe::PauseMs(
      c.ms,
      [&](std::uint32_t ms) {
        given.push_back(ms);
        clock += c.messageEvery == 0 ? ms : std::min(ms, c.messageEvery);
        if (given.size() > 1000000) throw std::logic_error("the pause does not end");
      },
      [&] { return clock; });
  EXPECT_EQ(static_cast<std::uint32_t>(clock - c.start), c.ms);
  EXPECT_EQ(given.size(), c.waits);
  // Each wait is given exactly what is left of the pause.
  std::uint32_t left = c.ms;
  for (const std::uint32_t ms : given) {
    EXPECT_EQ(ms, left);
    left -= c.messageEvery == 0 ? ms : std::min(ms, c.messageEvery);
  }
}

INSTANTIATE_TEST_SUITE_P(Guards, PauseTest,
                         ::testing::Values(PauseCase{"Zero", 5000, 0, 0, 0}, PauseCase{"NoMessages", 5000, 30000, 0, 1},
                                           PauseCase{"AMessageEveryMillisecond", 5000, 10, 1, 10},
                                           PauseCase{"MessagesNowAndThen", 5000, 10, 4, 3},
                                           PauseCase{"AcrossTheCountersWrap", 0xFFFFFFFAu, 10, 1, 10},
                                           PauseCase{"FromTheTopValue", 0xFFFFFFFFu, 3, 1, 3}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
