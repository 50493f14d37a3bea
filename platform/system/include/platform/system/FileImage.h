#pragma once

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

 protected:
  TFileImage() = default;
};

}  // namespace platform::system
