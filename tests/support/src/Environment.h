#pragma once

#include <filesystem>
#include <string>

// What the test helpers need of each system.
namespace testsupport {

// A new folder, readable only by the user, whose name is prefix followed by
// characters of its own; no folder of that name existed before.
std::filesystem::path MakeFreshFolder(const std::filesystem::path& prefix);

// Values are UTF-8 text on every system; false when the variable is unset.
bool GetEnvironmentValue(const std::string& name, std::string& value);
void SetEnvironmentValue(const std::string& name, const std::string& value);
void RemoveEnvironmentValue(const std::string& name);

}  // namespace testsupport
