/*
 * Gives a test a scratch folder, whole-file reading and writing, and environment variables that
 * are put back afterwards. The folder and the variables are each held by an object whose
 * constructor takes and whose destructor restores, so cleanup follows scope, also when an
 * exception ends it. The parts that differ between systems come through Environment.h.
 */
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "Environment.h"

namespace testsupport {

TempDir::TempDir() {
  m_path = MakeFreshFolder(std::filesystem::temp_directory_path() / "qbtest-");
}

// Goes through UTF-8 both ways, because a path made from plain char text is read in the code page
// on Windows.
std::string TempDir::operator/(const std::string& name) const {
  const std::u8string joined = (m_path / std::filesystem::path(std::u8string(name.begin(), name.end()))).u8string();
  return std::string(joined.begin(), joined.end());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only files behind; give the owner write access back first.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Setting permissions follows links, so a link left here could change a file outside the
    // folder.
    if (!it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(m_path, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CanMakeSymlinks() {
  static const bool can = [] {
    TempDir dir;
    WriteFile(dir.Path() / "target", "x");
    std::error_code error;
    std::filesystem::create_symlink(dir.Path() / "target", dir.Path() / "link", error);
    return !error && std::filesystem::is_symlink(dir.Path() / "link", error);
  }();
  return can;
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : m_name(std::move(name)) {
  // Read before the new value goes in; the flag tells an unset variable from an empty one.
  m_hadValue = GetEnvironmentValue(m_name, m_oldValue);
  SetEnvironmentValue(m_name, value);
}

ScopedEnv::~ScopedEnv() {
  if (m_hadValue)
    SetEnvironmentValue(m_name, m_oldValue);
  else
    RemoveEnvironmentValue(m_name);
}

}  // namespace testsupport
