#pragma once

#include <functional>
#include <memory>
#include <string>

namespace SimExe {

// Writes every page entry of the self image below folder (which ends with
// "/"), with the result of writing them one after the other in book order:
// for each entry its sub-folders are made, outermost first, and its content
// is written; internal entries and names that lead out of the folder are
// passed over. The entries are decoded and written on every core. The first
// entry in book order that fails (it does not decode, or its file cannot be
// written) ends the extraction with its error; what was made for entries
// after it is removed again, so that the folder holds exactly what the
// one-by-one extraction would have left. The calling thread runs
// processMessages (when given) every few milliseconds until the writes end;
// an error it raises stops the writes and is raised after them.
void ExtractPageEntries(const std::string& folder, const std::function<void()>& processMessages = {});

// ExtractPageEntries in two halves, so that the writes can go on while the
// caller does other work: made, it begins the writes on every core (on the
// one-by-one road nothing is written before Finish); Finish waits for them
// (running processMessages as ExtractPageEntries does) and ends as
// ExtractPageEntries ends. Gone without Finish, or stopped, the writes still
// going end after their current entry; what they wrote stays.
class PageWrites {
 public:
  explicit PageWrites(const std::string& folder);
  ~PageWrites();
  PageWrites(const PageWrites&) = delete;
  PageWrites& operator=(const PageWrites&) = delete;

  void Finish(const std::function<void()>& processMessages);
  void Stop();

 private:
  struct Job;
  std::unique_ptr<Job> m_job;
};

}  // namespace SimExe
