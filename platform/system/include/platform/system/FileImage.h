#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform::system {

// The whole content of a file as it was when loaded, for reading: mapped
// read-only where the system allows it, so that its pages are read as they
// are used and take no anonymous memory, otherwise read into a buffer that
// is never zero-filled first. A large book is read this way.
class TFileImage {
 public:
  // Raises EFOpenError ("Cannot open file %s") when the file cannot be
  // opened, and EReadError when reading it fails part-way.
  static std::unique_ptr<TFileImage> Load(const std::string& path);

  virtual ~TFileImage() = default;
  TFileImage(const TFileImage&) = delete;
  TFileImage& operator=(const TFileImage&) = delete;

  // Valid as long as the object lives.
  virtual std::string_view Bytes() const = 0;

  // Lets the system take back the resident pages of bytes [offset, offset +
  // length) of a mapped image, so that a scan of the whole file does not
  // leave it all counted against the process; the bytes stay the same and
  // their pages are read from the file again when next touched. An image
  // read into memory keeps its bytes.
  virtual void ReleaseResidentPages(std::size_t offset, std::size_t length) const {
    static_cast<void>(offset);
    static_cast<void>(length);
  }

 protected:
  TFileImage() = default;
};

}  // namespace platform::system
