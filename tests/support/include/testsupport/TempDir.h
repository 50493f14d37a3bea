#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder under $TMPDIR, removed with everything in it when the
// object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Path of a file or folder inside it, name and answer in UTF-8 (on
  // Windows a plain std::string would be read in the 8-bit code page).
  std::string operator/(const std::string& name) const;

 private:
  std::filesystem::path m_path;
};

// Writes bytes to a file, creating its folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Reads a whole file; raises std::runtime_error when it cannot.
std::string ReadFile(const std::filesystem::path& path);

// The environment variable that names the user's temporary folder.
#if defined(_WIN32)
inline constexpr const char* kTempFolderVariable = "TMP";
#else
inline constexpr const char* kTempFolderVariable = "TMPDIR";
#endif

// Whether this process can make symbolic links: Linux lets anyone; Windows
// asks for a privilege or the developer mode. Tests of what links do skip
// with this reason where it is false.
bool CanMakeSymlinks();
inline constexpr const char* kNoSymlinksReason = "this system does not let the test make symbolic links";

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  bool m_hadValue = false;
  std::string m_oldValue;
};

}  // namespace testsupport
