#pragma once

#include <stdexcept>
#include <string>

namespace platform::system {

// Base of every error the reader raises. The message is the system's own
// text, shown as it is in the error box.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // The error's type as the last-resort box names it.
  virtual const char* ClassName() const noexcept { return "Exception"; }
};

// "Cannot open file %s": a file that cannot be opened for reading.
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& path);
  const char* ClassName() const noexcept override { return "EFOpenError"; }
};

// "Cannot create file %s": a file that cannot be created or written.
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& path);
  const char* ClassName() const noexcept override { return "EFCreateError"; }
};

// "Stream read error": fewer bytes in a stream than a reader needs.
class EReadError : public Exception {
 public:
  EReadError() : Exception("Stream read error") {}
  const char* ClassName() const noexcept override { return "EReadError"; }
};

}  // namespace platform::system
