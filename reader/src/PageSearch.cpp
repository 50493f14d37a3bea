#include "PageSearch.h"

#include <algorithm>
#include <string_view>

#include "ReaderText.h"
#include "archive/SimExe.h"
#include "settings/Trim.h"

namespace Unit1 {

namespace {

// Pages found but not yet taken by the walk: enough to keep every helper
// busy, few enough that the work stays close to the walk.
constexpr std::size_t kPagesAhead = 256;

constexpr unsigned kMostHelpers = 6;

std::string HitTitle(const std::string& name, const std::string& content, const std::string& lowered) {
  const std::size_t open = lowered.find("<title>");
  const std::size_t close = lowered.find("</title>");
  if (close == std::string::npos) return name;
  // Positions from 1, 0 for an absent "<title>", as the rule counts them.
  const long p1 = open == std::string::npos ? 0 : static_cast<long>(open) + 1;
  const long p2 = static_cast<long>(close) + 1;
  const long start = p1 + 7;
  const long length = p2 - start;
  if (length <= 0) return "";
  return std::string(settings::Trim(std::string_view(content).substr(static_cast<std::size_t>(start - 1),
                                                                    static_cast<std::size_t>(length))));
}

}  // namespace

bool IsSearchedPage(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find_first_of("\\:", dot) != std::string::npos) return false;
  const std::string extension = name.substr(dot);
  return extension == ".HTM" || extension == ".HTML" || extension == ".TXT";
}

TPageFind SearchPage(const std::string& name, const std::string& query) {
  const std::string content = SimExe::GetEntry(name);
  const std::string lowered = LowerCaseAscii(content);
  if (lowered.find(query) == std::string::npos) return {};
  return {true, HitTitle(name, content, lowered)};
}

unsigned DefaultSearchHelpers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores - 1, kMostHelpers);
}

TPagesAhead::TPagesAhead(std::string query, unsigned helpers) : m_query(std::move(query)) {
  SimExe::PrepareConcurrentLookups();
  try {
    m_threads.emplace_back([this] { Scan(); });
    for (unsigned i = 0; i < helpers; ++i) m_threads.emplace_back([this] { Work(); });
  } catch (...) {
    // Threads that could not start leave the walk to do the work itself.
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    throw;
  }
}

TPagesAhead::~TPagesAhead() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_changed.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

// The walk's own walk over the same image, a bounded way ahead of it.
void TPagesAhead::Scan() {
  try {
    SimExe::ScanEntryNamesIn(
        SimExe::SelfImage(),
        [this](const std::string& name) {
          if (!IsSearchedPage(name)) return;
          std::unique_lock<std::mutex> lock(m_lock);
          m_changed.wait(lock, [this] { return m_stop || m_jobs.size() < kPagesAhead; });
          if (m_stop) return;
          if (m_walkedAhead > 0) {
            --m_walkedAhead;
            return;
          }
          m_jobs.emplace_back();
          m_jobs.back().name = name;
          lock.unlock();
          m_changed.notify_all();
        },
        [this] {
          std::lock_guard<std::mutex> lock(m_lock);
          return !m_stop;
        });
  } catch (...) {
    // The walk finds the same fault itself; the pages it reaches past the
    // jobs made are searched on its own thread.
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_scanned = true;
  }
  m_changed.notify_all();
}

void TPagesAhead::Work() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stop || m_started < m_jobs.size() || m_scanned; });
    if (m_stop) return;
    if (m_started == m_jobs.size()) {
      if (m_scanned) return;
      continue;
    }
    Do(m_jobs[m_started++], lock);
    m_changed.notify_all();
  }
}

void TPagesAhead::Do(Job& job, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  try {
    job.found = SearchPage(job.name, m_query);
  } catch (...) {
    job.error = std::current_exception();
  }
  lock.lock();
  job.done = true;
}

TPageFind TPagesAhead::Take(const std::string& name) {
  std::unique_lock<std::mutex> lock(m_lock);
  if (m_jobs.empty()) {
    // The scan has not listed the page yet (its thread is slow to get a
    // core): the walk does it itself, and the scan will pass over it.
    if (!m_scanned) ++m_walkedAhead;
    lock.unlock();
    return SearchPage(name, m_query);
  }
  Job& next = m_jobs.front();
  if (next.name != name) {
    // Never so while both walk the same image; the walk's own answer holds.
    lock.unlock();
    return SearchPage(name, m_query);
  }
  if (!next.done && m_started == 0) {
    // No helper has begun the page: the walk does not wait for one.
    ++m_started;
    Do(next, lock);
  }
  m_changed.wait(lock, [&next] { return next.done; });
  Job job = std::move(next);
  m_jobs.pop_front();
  --m_started;
  lock.unlock();
  m_changed.notify_all();
  if (job.error) std::rethrow_exception(job.error);
  return job.found;
}

}  // namespace Unit1
