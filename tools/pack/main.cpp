// quillbook-pack: makes books from a folder of pages and looks inside them.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "pack/BookBuilder.h"
#include "pack/BookReading.h"
#include "pack/CommandLine.h"
#include "pack/PackError.h"
#include "platform/system/ProgramFile.h"

namespace {

constexpr const char* kToolName = "quillbook-pack";

int Run(const pack::Command& command) {
  switch (command.kind) {
    case pack::CommandKind::Help:
      std::cout << pack::UsageText();
      return 0;
    case pack::CommandKind::Build:
      pack::BuildBook(command.build, platform::system::ProgramFilePath(),
                      [](const std::string& note) { std::cerr << kToolName << ": " << note << '\n'; });
      return 0;
    case pack::CommandKind::List:
      pack::ListEntries(command.book, std::cout);
      return 0;
    case pack::CommandKind::Cat:
      pack::CatEntry(command.book, command.entryName, std::cout);
      return 0;
    case pack::CommandKind::Check:
      return pack::CheckEntries(command.book, std::cout) == 0 ? 0 : 1;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = Run(pack::ParseCommandLine(args));
    std::cout.flush();
    if (!std::cout) {
      std::cerr << kToolName << ": cannot write to standard output\n";
      return 1;
    }
    return status;
  } catch (const pack::UsageError& error) {
    std::cerr << kToolName << ": " << error.what() << "\n\n" << pack::UsageText();
    return 1;
  } catch (const std::exception& error) {
    std::cerr << kToolName << ": " << error.what() << '\n';
    return 1;
  }
}
