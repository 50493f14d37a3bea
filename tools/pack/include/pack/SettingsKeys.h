#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings/BookSettings.h"

namespace pack {

// How the reader reads a key's value.
enum class KeyType { String, Integer, Boolean, Colour };

// One key the reader reads from the settings: where it stands, how it is
// read, a one-line description for authors, and its value in a record (the
// default record gives the reader's default).
struct SettingsKey {
  std::string section;
  std::string key;
  KeyType type;
  std::string comment;
  std::function<std::string(const settings::TBookSettings&)> value;
};

// Every section and key the reader reads, in the order a settings file
// lists them.
const std::vector<SettingsKey>& ReaderSettingsKeys();

}  // namespace pack
