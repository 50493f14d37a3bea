// quillbook-reg: get, set, delete and list keys and values of the key store.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "StoreDescription.h"
#include "platform/registry/Registry.h"
#include "platform/system/Text.h"
#include "toolcommon/PrintableText.h"

namespace {

using platform::registry::ERegistryException;
using platform::registry::RootKey;
using platform::registry::TRegistry;

// A missing key or value and a failing store share this status, so a script can tell them apart
// only by the message.
constexpr int kExitMissing = toolcommon::kExitFailed;
constexpr int kExitUsage = toolcommon::kExitUsage;

// The store description runs on from "everything below it. " and must end with a newline, as the
// exit status line follows it directly. Its pointer is initialised from a literal, so it is
// already set when this string is built, whatever the order of the files.
const std::string kUsage = std::string(
    "Usage: quillbook-reg get KEY NAME\n"
    "       quillbook-reg set KEY NAME DATA\n"
    "       quillbook-reg delete KEY\n"
    "       quillbook-reg list [KEY]\n"
    "\n"
    "KEY is ROOT\\path\\of\\the\\key, ROOT one of HKEY_CURRENT_USER (HKCU) or\n"
    "HKEY_CLASSES_ROOT (HKCR), in any case. NAME \"\" or \"@\" is the key's default\n"
    "value. set creates the key when it is missing; delete removes the key and\n"
    "everything below it. ") + regtool::kStoreDescription +
    "Exit status: 0 done, 1 missing key or value or store failure, 2 usage error.\n";

// Not derived from std::exception, so main needs a handler of its own, which prints the whole
// usage after the message.
struct UsageError {
  std::string message;
};

// Kept apart from UsageError so that a well-formed command whose key or value is absent does not
// print the usage.
struct MissingError {
  std::string message;
};

struct KeyArgument {
  RootKey root;
  std::string rootName;
  // Without a leading "\"; empty for the root itself.
  std::string path;

  std::string Display() const { return path.empty() ? rootName : rootName + "\\" + path; }
};

// Splits at the first backslash: "hkcu\Software\App" gives HKEY_CURRENT_USER and "Software\App".
// Only the root is upper-cased; the path keeps its case. Without a backslash the whole text is the
// root and the path is empty.
KeyArgument ParseKey(const std::string& text) {
  const std::string::size_type slash = text.find('\\');
  const std::string root = platform::system::UpperCaseAscii(text.substr(0, slash));
  const std::string path = slash == std::string::npos ? "" : text.substr(slash + 1);
  if (root == "HKCU" || root == "HKEY_CURRENT_USER") return {RootKey::CurrentUser, "HKEY_CURRENT_USER", path};
  if (root == "HKCR" || root == "HKEY_CLASSES_ROOT") return {RootKey::ClassesRoot, "HKEY_CLASSES_ROOT", path};
  throw UsageError{"unknown root key in '" + text + "' (use HKCU or HKCR)"};
}

// "@" is accepted for the default value because an empty argument is easy
// to lose in a shell script.
std::string ParseValueName(const std::string& text) { return text == "@" ? "" : text; }

std::string DisplayValueName(const std::string& name) { return name.empty() ? "@" : name; }

// Control bytes are shown as \xNN so that one value stays on one line.
using toolcommon::Printable;

// Passes false so that reading never creates a key. The backslash that ParseKey cut off is put
// back, so the root itself is opened as "\".
void OpenExisting(TRegistry& registry, const KeyArgument& key) {
  registry.SetRootKey(key.root);
  if (!registry.OpenKey("\\" + key.path, false)) throw MissingError{"key not found: " + key.Display()};
}

// Writes the data without Printable, unlike List, so control bytes reach the output unescaped.
int Get(TRegistry& registry, const KeyArgument& key, const std::string& name) {
  OpenExisting(registry, key);
  if (!registry.ValueExists(name))
    throw MissingError{"value not found: " + DisplayValueName(name) + " in " + key.Display()};
  std::cout << registry.ReadString(name) << '\n';
  return 0;
}

int Set(TRegistry& registry, const KeyArgument& key, const std::string& name, const std::string& data) {
  registry.SetRootKey(key.root);
  if (!registry.OpenKey("\\" + key.path, true))
    throw ERegistryException("cannot create the key " + key.Display());
  registry.WriteString(name, data);
  return 0;
}

// Looks for the key first, so that an absent key and a failed deletion give different messages.
int Delete(TRegistry& registry, const KeyArgument& key) {
  registry.SetRootKey(key.root);
  const std::string path = "\\" + key.path;
  if (!registry.KeyExists(path)) throw MissingError{"key not found: " + key.Display()};
  if (!registry.DeleteKey(path)) throw ERegistryException("cannot delete the key " + key.Display());
  return 0;
}

// Subkeys end in a backslash and values read "name = data", which keeps the two kinds of line
// apart. An empty key prints nothing and still succeeds.
int List(TRegistry& registry, const std::optional<KeyArgument>& key) {
  if (!key) {
    std::cout << "HKEY_CURRENT_USER\\\nHKEY_CLASSES_ROOT\\\n";
    return 0;
  }
  OpenExisting(registry, *key);
  for (const std::string& name : registry.GetKeyNames()) std::cout << name << "\\\n";
  for (const std::string& name : registry.GetValueNames())
    std::cout << DisplayValueName(name) << " = " << Printable(registry.ReadString(name)) << '\n';
  return 0;
}

// Each command checks its argument count and parses its key before OpenStore, so a usage error is
// reported without the store being opened.
int Run(const std::vector<std::string>& args) {
  // --help, -h or help as the command, or as the only argument after one,
  // ask for the usage; later arguments are data ("-h" may be a value).
  const auto isHelp = [](const std::string& a) { return toolcommon::IsHelpArgument(a) || a == "help"; };
  // "get -h" shows the usage, while "set HKCU\A x -h" has four arguments and stores "-h".
  if ((!args.empty() && isHelp(args[0])) || (args.size() == 2 && toolcommon::IsHelpArgument(args[1]))) {
    std::cout << kUsage;
    return 0;
  }
  if (args.empty()) throw UsageError{"no command given"};
  const std::string& command = args[0];
  // The count leaves out the command itself, hence the + 1: "get" expects 2 and needs args.size()
  // to be 3.
  const auto expect = [&](std::size_t count) {
    if (args.size() != count + 1)
      throw UsageError{command + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s")};
  };
  TRegistry registry;
  if (command == "get") {
    expect(2);
    const KeyArgument key = ParseKey(args[1]);
    registry.OpenStore();
    return Get(registry, key, ParseValueName(args[2]));
  }
  if (command == "set") {
    expect(3);
    const KeyArgument key = ParseKey(args[1]);
    registry.OpenStore();
    return Set(registry, key, ParseValueName(args[2]), args[3]);
  }
  if (command == "delete") {
    expect(1);
    const KeyArgument key = ParseKey(args[1]);
    // "HKCU", "HKCU\" and "HKCU\\" all name the root: their paths hold nothing but backslashes, or
    // nothing at all.
    if (key.path.find_first_not_of('\\') == std::string::npos)
      throw UsageError{"a root key cannot be deleted: " + key.Display()};
    registry.OpenStore();
    return Delete(registry, key);
  }
  if (command == "list") {
    if (args.size() > 2) throw UsageError{"list takes at most one argument"};
    std::optional<KeyArgument> key;
    if (args.size() == 2) key = ParseKey(args[1]);
    // A bare "list" prints only the fixed root names, so it works even where the store cannot be
    // opened.
    if (key) registry.OpenStore();
    return List(registry, key);
  }
  throw UsageError{"unknown command '" + command + "'"};
}

}  // namespace

// Turns each failure into an exit status, with messages on stderr so that stdout carries only
// results or requested help.
int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "quillbook-reg: " << e.message << "\n" << kUsage;
    return kExitUsage;
  } catch (const MissingError& e) {
    std::cerr << "quillbook-reg: " << e.message << "\n";
    return kExitMissing;
  } catch (const std::exception& e) {
    std::cerr << "quillbook-reg: " << e.what() << "\n";
    return kExitMissing;
  }
}
