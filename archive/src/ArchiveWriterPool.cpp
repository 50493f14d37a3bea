/*
 * Worker threads claim indices in order under one mutex, run the work unlocked, and park each
 * result or exception in a map until Take asks for that index. Starting and taking share one
 * condition variable, so each change of state wakes every waiter to test its own condition again.
 */
#include "ArchiveWriterPool.h"

namespace archive {

CompressionPool::CompressionPool(std::vector<std::uint64_t> sizes, unsigned threads, std::uint64_t budget, Work work)
    : m_sizes(std::move(sizes)), m_budget(budget), m_window(4 * std::size_t{threads}), m_work(std::move(work)) {
  for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { RunWorker(); });
}

CompressionPool::~CompressionPool() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex, so no worker can miss it between testing its condition and going to
    // sleep.
    m_stopping = true;
  }
  m_changed.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

bool CompressionPool::MayStart(std::size_t index) const {
  // Without this an entry larger than the budget would never start, and Take would wait for ever.
  if (index == m_nextToTake) return true;
  // Small entries are bounded by the window, large ones by the budget.
  return index < m_nextToTake + m_window && m_held + m_sizes[index] <= m_budget;
}

void CompressionPool::RunWorker() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] {
      return m_stopping || m_nextToStart >= m_sizes.size() || MayStart(m_nextToStart);
    });
    if (m_stopping || m_nextToStart >= m_sizes.size()) return;
    const std::size_t index = m_nextToStart++;
    m_held += m_sizes[index];
    lock.unlock();
    Result result;
    try {
      result.entry = m_work(index);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it travels to Take
      // instead.
      result.error = std::current_exception();
    }
    lock.lock();
    m_ready.emplace(index, std::move(result));
    m_changed.notify_all();
  }
}

CompressedEntry CompressionPool::Take(std::size_t index) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_ready.count(index) != 0; });
  Result result = std::move(m_ready.at(index));
  m_ready.erase(index);
  m_nextToTake = index + 1;
  m_held -= m_sizes[index];
  lock.unlock();
  m_changed.notify_all();
  if (result.error) std::rethrow_exception(result.error);
  return std::move(result.entry);
}

}  // namespace archive
