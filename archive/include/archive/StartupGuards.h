#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The start-up guards around the program file: a read-only program file is
// copied to a writable place and the copy started instead, "deltemp" removes
// a leftover hand-off file, and a program named TEMP0A0.EXE hands its own
// bytes over to the file named by its first argument.
namespace SimExe {

// How long a retry loop waits for a file that exists but stays undeletable
// before the guards go on without it: long enough for another copy of the
// program to end, short enough that a file nobody will ever release does
// not keep a process without a window alive for good.
constexpr std::uint32_t kRetryLimitMs = 30000;

// What the guards need of the program around them. Every empty member means
// the platform's own service; tests put their own in.
struct TStartupHooks {
  // The program file's full path; empty: the running program's file.
  std::string programFile;
  // The root of the system drive, with a closing separator, where a
  // read-only program file is copied to; empty: the system's.
  std::string driveRoot;
  // The command line's first argument, empty when there is none.
  std::string firstArgument;
  // Handles the window's messages as they come for at most ms milliseconds,
  // sleeping while none is pending (the window layer sits above this one);
  // it may return sooner. Empty: there is nothing to handle, and the thread
  // just sleeps.
  std::function<void(std::uint32_t ms)> waitMessages;
  // Posts the quit request to the main thread's message queue.
  std::function<void()> postQuit;
  // Reads the self image afresh; empty: the program file's whole content.
  std::function<void()> loadSelfImage;
  std::function<std::uint8_t(std::int64_t n)> loadedImageByte;
  std::function<int(const std::string& path, int attr)> fileSetAttr;
  std::function<bool(const std::string& path)> deleteFile;
  // ShellExecuteUtf8's arguments: owner window, operation, file, parameters,
  // working folder, show command.
  std::function<void(void* owner, const std::string& operation, const std::string& file,
                     const std::string& parameters, const std::string& directory, int showCommand)>
      shellExecute;
  std::function<std::uint32_t()> tickCount;
  std::uint32_t retryLimitMs = kRetryLimitMs;
};

// Runs the guards once, in order: working folder, read-only program file,
// leftover hand-off file, hand-off. Raises EFCreateError when a copy cannot
// be written and EFOpenError when the program file cannot be read.
void RunStartupGuards(const TStartupHooks& hooks);

// Waits until ms milliseconds of the tick counter have passed, handing the
// time that is left to waitMessages (see TStartupHooks) until none is;
// ms = 0 returns at once. An empty tickCount means the system's tick counter.
void PauseMs(std::uint32_t ms, const std::function<void(std::uint32_t ms)>& waitMessages,
             const std::function<std::uint32_t()>& tickCount = {});

// Writes the whole program file, archive included, to path as a file that
// can be started (the self image, loaded first when it is empty). Relative
// paths are taken from the program's folder.
void SaveSelfImage(const std::string& path);

// Where a program file that stays read-only is copied and started from:
// the folder named after the program file, in the root of the system drive
// (driveRoot, the system's when empty), holding a file of the same name.
std::string RelaunchFolder(const std::string& programFile, const std::string& driveRoot = {});
std::string RelaunchCopyPath(const std::string& programFile, const std::string& driveRoot = {});

}  // namespace SimExe
