/*
 * Builds the exception's message around the text that failed to convert.
 */
#include "settings/EConvertError.h"

#include <string>

namespace settings {

namespace {

std::string Message(std::string_view text) {
  std::string message;
  // The fixed wording takes 31 characters, so one allocation is enough.
  message.reserve(text.size() + 32);
  message.append("'").append(text).append("' is not a valid integer value");
  return message;
}

}  // namespace

EConvertError::EConvertError(std::string_view text) : Exception(Message(text)) {}

}  // namespace settings
