#pragma once

#include <string>

namespace pack {

// A folder only this process may enter, made beside a given file and
// removed with everything in it when the object goes.
class ScratchFolder {
 public:
  // A new folder named ".NAME.unpacked-XXXXXX" beside the file at path
  // (".import.unpacked-XXXXXX" in the system's temporary folder when path
  // is empty). Raises PackError when it cannot be made.
  explicit ScratchFolder(const std::string& besidePath);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace pack
