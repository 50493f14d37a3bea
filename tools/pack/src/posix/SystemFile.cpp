/*
 * Carries out the file calls with POSIX functions and turns errno into a thrown Failure. Replacing
 * a file takes CreateTemporaryBeside, Write, Sync, Close and then RenameOver, in that order. The
 * temporary file lies in the target's folder because rename cannot cross file systems. One File
 * owns a descriptor at a time, and a move leaves its source closed.
 */
#include "SystemFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pack::systemfile {

namespace {

[[noreturn]] void Fail(int error) { throw Failure{std::strerror(error), error == EEXIST}; }

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// A book is a program; the other files are plain data.
mode_t ModeFor(bool program) { return program ? 0755 : 0644; }

}  // namespace

// An error from this close is lost; call Close first where it matters.
File::~File() {
  if (IsOpen()) ::close(Fd(m_handle));
}

File::File(File&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kNone; }

File& File::operator=(File&& other) noexcept {
  // Without this test, a move onto itself would close the descriptor and then lose it.
  if (this != &other) {
    if (IsOpen()) ::close(Fd(m_handle));
    m_handle = other.m_handle;
    other.m_handle = kNone;
  }
  return *this;
}

File File::OpenToRead(const std::string& path) {
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) Fail(errno);
  struct stat info {};
  if (::fstat(Fd(file.m_handle), &info) != 0) Fail(errno);
  // open accepts a folder for reading, so the kind is tested here. On a throw, file's destructor
  // closes the descriptor.
  if (!S_ISREG(info.st_mode)) throw Failure{"not a regular file"};
  return file;
}

File File::CreateNew(const std::string& path, bool program) {
  // O_EXCL makes the test for an existing file and its creation one step. The umask still narrows
  // this mode, unlike the one fchmod sets below.
  File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ModeFor(program)));
  if (!file.IsOpen()) Fail(errno);
  return file;
}

File File::CreateTemporaryBeside(const std::string& target, bool program, std::string& path) {
  const std::filesystem::path to(target);
  const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : ".";
  // Appended, not added up: g++ 12 sees a false overlap in "." + name.
  const std::string name = std::string(".").append(to.filename().string()).append(".tmp-XXXXXX");
  const std::string pattern = (folder / name).string();
  // mkstemp writes the chosen characters over the six X's, so it needs a writable buffer ending in
  // a null byte. The target "book" gives the pattern "./.book.tmp-XXXXXX".
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  File file(::mkstemp(buffer.data()));
  if (!file.IsOpen()) Fail(errno);
  path = buffer.data();
  // mkstemp makes the file private; the book gets the mode a book has.
  if (::fchmod(Fd(file.m_handle), ModeFor(program)) != 0) {
    // Saved first, because unlink may change errno.
    const int error = errno;
    ::unlink(path.c_str());
    Fail(error);
  }
  return file;
}

std::uint64_t File::Size() const {
  struct stat info {};
  if (::fstat(Fd(m_handle), &info) != 0) Fail(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t File::Read(char* buffer, std::size_t count) {
  for (;;) {
    // May return fewer bytes than asked for before the end of the file; only an interrupted call
    // is repeated.
    const ssize_t got = ::read(Fd(m_handle), buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail(errno);
  }
}

void File::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part: if 4 of 10 bytes go out, the loop sends the other 6.
    const ssize_t put = ::write(Fd(m_handle), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void File::Resize(std::uint64_t size) {
  if (::ftruncate(Fd(m_handle), static_cast<off_t>(size)) != 0) Fail(errno);
  // ftruncate leaves the file position alone, so it is moved to the new end for the next Write.
  if (::lseek(Fd(m_handle), static_cast<off_t>(size), SEEK_SET) < 0) Fail(errno);
}

void File::Sync() {
  if (::fsync(Fd(m_handle)) != 0) Fail(errno);
}

void File::Close() {
  const int fd = Fd(m_handle);
  // Cleared before the close, so that a throw does not make the destructor close the same number
  // again, which another file may have by then.
  m_handle = kNone;
  if (::close(fd) != 0) Fail(errno);
}

void RenameOver(const std::string& from, const std::string& to) {
  // rename replaces the target in one step.
  if (::rename(from.c_str(), to.c_str()) != 0) Fail(errno);
}

}  // namespace pack::systemfile
