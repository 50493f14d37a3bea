#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/system/Text.h"

namespace settings {

// The sections and keys of an INI text, read from its lines.
//
// Every line is trimmed; empty lines and lines beginning with ";" are
// skipped. "[name]" opens a section (the name trimmed); lines before the
// first section are ignored. Other lines split at their first "=" into a
// trimmed key and a trimmed value; a line without "=" is never found.
// A section that opens again replaces the earlier one, and a key that occurs
// again in one section replaces its earlier value. Section and key names are
// compared after upper-casing a to z; values keep their case and quotes.
class IniText {
 public:
  IniText() = default;
  explicit IniText(const std::vector<platform::system::AnsiString>& lines);

  // The value, or defaultValue when the section or the key is absent. A key
  // present with nothing after its "=" gives the empty string.
  platform::system::AnsiString ReadString(std::string_view section, std::string_view key,
                                          std::string_view defaultValue) const;

  // The value converted by the integer rules (TryStrToInt), or defaultValue
  // when it is absent, empty or does not convert.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const;

  // The integer lookup with 1 for true and 0 for false as its default; any
  // integer but 0 is true. Words such as "yes" do not convert and give the
  // default.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

 private:
  using Section = std::unordered_map<std::string, platform::system::AnsiString>;

  const platform::system::AnsiString* Find(std::string_view section, std::string_view key) const;

  std::unordered_map<std::string, Section> m_sections;
};

}  // namespace settings
