/*
 * Builds a map of sections in one pass over the lines and answers lookups from it. Names are
 * upper-cased both when stored and when sought, which makes them match whatever their case.
 * ReadBool goes through ReadInteger, and that and ReadString go through Find.
 */
#include "settings/IniText.h"

#include "settings/IntegerText.h"
#include "settings/Trim.h"

namespace settings {

IniText::IniText(const std::vector<platform::system::AnsiString>& lines) {
  // Stays valid while more sections are added, since an unordered_map does not move its elements
  // when it grows.
  Section* current = nullptr;
  for (const auto& rawLine : lines) {
    const std::string_view line = Trim(rawLine);
    if (line.empty() || line.front() == ';') continue;
    // A line such as "[name" without the closing bracket is not a section and falls through to the
    // key rule.
    if (line.front() == '[' && line.back() == ']') {
      // Opening a name again starts it afresh: only the last section of a
      // name is ever seen.
      current = &m_sections[UpperCaseAscii(Trim(line.substr(1, line.size() - 2)))];
      current->clear();
      continue;
    }
    if (current == nullptr) continue;
    // Later equals signs belong to the value: "a=b=c" gives key "A" and value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    (*current)[UpperCaseAscii(Trim(line.substr(0, equals)))] =
        platform::system::AnsiString(Trim(line.substr(equals + 1)));
  }
}

// The pointer leads into the map, so it must not outlive this object. Null means absent, which
// differs from a stored empty value.
const platform::system::AnsiString* IniText::Find(std::string_view section,
                                                  std::string_view key) const {
  const auto sectionIt = m_sections.find(UpperCaseAscii(section));
  if (sectionIt == m_sections.end()) return nullptr;
  const auto keyIt = sectionIt->second.find(UpperCaseAscii(key));
  if (keyIt == sectionIt->second.end()) return nullptr;
  return &keyIt->second;
}

platform::system::AnsiString IniText::ReadString(std::string_view section, std::string_view key,
                                                 std::string_view defaultValue) const {
  const auto* value = Find(section, key);
  return value != nullptr ? *value : platform::system::AnsiString(defaultValue);
}

std::int32_t IniText::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
  const auto* value = Find(section, key);
  if (value == nullptr) return defaultValue;
  return TryStrToInt(*value).value_or(defaultValue);
}

bool IniText::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

}  // namespace settings
