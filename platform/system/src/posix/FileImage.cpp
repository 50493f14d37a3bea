#include "platform/system/FileImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ReadImage.h"
#include "platform/system/Exception.h"
#include "platform/system/MappedFile.h"
#include "posix/FileDescriptor.h"

namespace platform::system {
namespace {

using posix::FileDescriptor;

// Reads up to count bytes at buffer; fewer only at the end of the file.
std::size_t ReadFully(int fd, char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // read may deliver less than asked for before the end, so the loop goes on until count is
    // reached or read returns 0.
    const ssize_t got = ::read(fd, buffer + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EReadError();
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

class MappedImage : public TFileImage {
 public:
  explicit MappedImage(std::unique_ptr<TMappedFile> mapped) : m_mapped(std::move(mapped)) {}
  std::string_view Bytes() const override { return m_mapped->Bytes(); }
  void ReleaseResidentPages(std::size_t offset, std::size_t length) const override {
    m_mapped->ReleaseResidentPages(offset, length);
  }

 private:
  std::unique_ptr<TMappedFile> m_mapped;
};

}  // namespace

std::unique_ptr<TFileImage> TFileImage::Load(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) throw EFOpenError(path);
  // The mapping stays valid after the descriptor is closed.
  if (std::unique_ptr<TMappedFile> mapped = TMappedFile::Map(file.Get()))
    return std::make_unique<MappedImage>(std::move(mapped));
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) throw EFOpenError(path);

  // A reported size of 0 may still hide content; ReadToEnd then probes for more until a read
  // returns nothing.
  const std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  return detail::ReadToEnd(
      capacity, [&file](char* buffer, std::size_t count) { return ReadFully(file.Get(), buffer, count); });
}

}  // namespace platform::system
