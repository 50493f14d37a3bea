// The reader's entry point. The window comes with the reader window; until
// then the program reads its own book and reports what it carries.
#include <cstdio>
#include <exception>
#include <string>

#include "archive/SimExe.h"

int main() {
  try {
    SimExe::LoadSelfImage();
    int pages = 0;
    SimExe::ScanEntryNames([&](const std::string& name) {
      if (!SimExe::IsInternalEntryName(name)) ++pages;
    });
    std::printf("This book holds %d page entries.\n", pages);
    SimExe::ReleaseSelfImage();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Application Error: %s\n", e.what());
    return 1;
  }
}
