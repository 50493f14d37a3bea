// A program that only runs for a while: the tests start copies of it where
// they need a program that is running, on every system.
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const long ms = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 30000;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return 0;
}
