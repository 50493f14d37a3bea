// A program that reads its own book the way the reader does: it loads its
// own file and lists the entries its archive code finds there, one a line.
// It holds the entry opening text exactly once (in that archive code), so
// the builder takes it as a reader; the Windows tests build their books on
// it while the Windows reader is not built yet, and on both systems it shows
// that a finished book still starts and finds its entries.
#include <cstdio>
#include <exception>
#include <string>

#include "archive/SimExe.h"

int main() {
  try {
    SimExe::LoadSelfImage();
    SimExe::ScanEntryNames([](const std::string& name) { std::printf("%s\n", name.c_str()); });
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
