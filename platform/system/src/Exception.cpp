/*
 * Builds the messages of the two file errors, each ending with the path.
 */
#include "platform/system/Exception.h"

namespace platform::system {

EFOpenError::EFOpenError(const std::string& path) : Exception("Cannot open file " + path) {}

EFCreateError::EFCreateError(const std::string& path) : Exception("Cannot create file " + path) {}

}  // namespace platform::system
