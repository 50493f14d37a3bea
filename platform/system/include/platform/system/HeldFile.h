#pragma once

#include <memory>
#include <string>

namespace platform::system {

// A file this process holds: while it does, no other process can take the
// same file, and the hold ends with the process however the process ends.
// Linux: an advisory lock on the open file. Windows: the file open without
// sharing, which nobody else can then open.
class THeldFile {
 public:
  // Creates path as a new file and holds it. The file appears under its
  // name only once it is held, so nobody can take it in between. Null when
  // something is already there or the file cannot be made.
  static std::unique_ptr<THeldFile> CreateNew(const std::string& path);

  // Holds an existing file that nobody holds now: a plain file of this
  // user's, not a link, not a folder. Null otherwise.
  static std::unique_ptr<THeldFile> TakeFree(const std::string& path);

  virtual ~THeldFile() = default;  // lets go
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

  // Removes the file while it is still held, then lets go: nobody can take
  // it in between, and nobody finds it afterwards. False when it cannot be
  // removed; it is let go all the same.
  virtual bool RemoveAndLetGo() = 0;

 protected:
  THeldFile() = default;
};

}  // namespace platform::system
