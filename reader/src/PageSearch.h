#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One page of the all-pages search, and the same work done on other cores
// ahead of the walk that lists the hits.
namespace Unit1 {

// Only pages that read as text are searched; the extension is compared
// exactly, so ".htm" in small letters does not qualify.
bool IsSearchedPage(const std::string& name);

// What searching one page for a lower-case query found.
struct TPageFind {
  bool hit = false;
  // The page's own title when it has a "</title>", else its entry name.
  std::string title;
};

// Inflates the page, lowers A to Z and looks for the query. Raises
// EZDecompressionError when the page does not inflate.
TPageFind SearchPage(const std::string& name, const std::string& query);

// How many threads search pages ahead of the walk by default: every core
// but the walk's own, a few at most (more only wait on the walk).
unsigned DefaultSearchHelpers();

// Searches the pages the walk over the self image will reach, in the walk's
// order, on helper threads, a bounded number of pages ahead of it. The walk
// takes each page's outcome as it reaches the page: the same outcome, or the
// same error, as SearchPage gives on the walk's own thread. Destroying it
// stops the helpers at once.
class TPagesAhead {
 public:
  TPagesAhead(std::string query, unsigned helpers);
  ~TPagesAhead();
  TPagesAhead(const TPagesAhead&) = delete;
  TPagesAhead& operator=(const TPagesAhead&) = delete;

  // The outcome for the page the walk reached (the next searched page):
  // searched already, or being searched by a helper, whose end it waits
  // for; a page nobody has begun the walk searches itself. Raises what
  // SearchPage raised.
  TPageFind Take(const std::string& name);

 private:
  struct Job {
    std::string name;
    bool done = false;
    TPageFind found;
    std::exception_ptr error;
  };
  void Scan();
  void Work();
  // Searches the job's page with the lock let go meanwhile, then marks it
  // done (the lock held again).
  void Do(Job& job, std::unique_lock<std::mutex>& lock);

  const std::string m_query;
  std::mutex m_lock;
  std::condition_variable m_changed;
  // Jobs from the one the walk takes next; a deque keeps them in place
  // while helpers work on them.
  std::deque<Job> m_jobs;
  std::size_t m_started = 0;  // jobs of m_jobs a helper (or the walk) has begun
  // Pages the walk searched itself before the scan listed them.
  std::size_t m_walkedAhead = 0;
  bool m_scanned = false;
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

}  // namespace Unit1
