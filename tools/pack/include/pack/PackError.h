#pragma once

#include <stdexcept>

// The book builder and checker behind quillbook-pack.
namespace pack {

// Anything that stops a command: the message is shown as it is, after the
// tool's name, and the tool exits with 1.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad command-line arguments: like PackError, followed by the usage text,
// and the tool exits with 2.
class UsageError : public PackError {
 public:
  using PackError::PackError;
};

}  // namespace pack
