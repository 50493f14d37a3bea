#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace archive {

// An entry's compressed data and the compression setting that made them.
struct CompressedEntry {
  std::string data;
  std::size_t setting = 0;
};

// Reads and compresses entries on worker threads, in entry order, a bounded
// way ahead of the one thread that takes them in that same order: workers
// wait while the content they hold, taken but not yet handed over, would
// pass the budget (except for the very entry the taker waits for, so that an
// entry larger than the budget still goes through alone).
class CompressionPool {
 public:
  using Work = std::function<CompressedEntry(std::size_t index)>;

  CompressionPool(std::vector<std::uint64_t> sizes, unsigned threads, std::uint64_t budget, Work work);
  ~CompressionPool();
  CompressionPool(const CompressionPool&) = delete;
  CompressionPool& operator=(const CompressionPool&) = delete;

  // The result for index, waiting for it; indices are taken 0, 1, 2, ...
  // Raises what the work raised for that entry.
  CompressedEntry Take(std::size_t index);

 private:
  struct Result {
    CompressedEntry entry;
    std::exception_ptr error;
  };
  void RunWorker();
  bool MayStart(std::size_t index) const;

  std::vector<std::uint64_t> m_sizes;
  std::uint64_t m_budget;
  std::size_t m_window;
  Work m_work;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_nextToStart = 0;
  std::size_t m_nextToTake = 0;
  std::uint64_t m_held = 0;
  bool m_stopping = false;
  std::map<std::size_t, Result> m_ready;
  std::vector<std::thread> m_threads;
};

}  // namespace archive
