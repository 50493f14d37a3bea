#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace SimExe::detail {

// How many stretches a scan of size bytes is cut into: about bytesPerThread
// each at least, one per core at most.
inline std::size_t ScanStretchCount(std::size_t size, std::size_t bytesPerThread) {
  return std::clamp<std::size_t>(size / bytesPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
}

// Runs scan(k, from, to) for each of the stretches of [0, size), in order
// of k: the last on the calling thread, the others on threads of their own
// (or on the calling thread too when no thread can start). Returns once all
// are done.
template <typename Scan>
void ScanInStretches(std::size_t size, std::size_t stretches, Scan scan) {
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < stretches; ++k) {
    const std::size_t from = size / stretches * k;
    const std::size_t to = k + 1 == stretches ? size : size / stretches * (k + 1);
    if (k + 1 < stretches) {
      try {
        threads.emplace_back([&scan, k, from, to] { scan(k, from, to); });
        continue;
      } catch (const std::system_error&) {
        // No thread to spare: this one scans the stretch itself.
      }
    }
    scan(k, from, to);
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace SimExe::detail
