/*
 * Tests the registry command-line tool by running it as a separate process against a store of its
 * own. The fixture points QUILLBOOK_REGISTRY at a file in a temporary folder and fills it through
 * TRegistry; the tool inherits that variable and so works on the same data. A table of cases
 * covers single commands by exit status and output. The remaining tests run several commands, or
 * read the store back through TRegistry to see what the tool changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/Registry.h"
#include "testsupport/TempDir.h"

using platform::registry::RootKey;
using platform::registry::TRegistry;

namespace {

struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the tool with args; its output goes through files in dir.
ToolResult RunTool(const testsupport::TempDir& dir, const std::vector<std::string>& args) {
  const std::string outPath = dir / "tool.out";
  const std::string errPath = dir / "tool.err";
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The reopened streams stay open across execv, so the tool writes into the two files. The
    // statuses 126 and 127 tell a failed redirection and a failed start apart from the 0, 1 and 2
    // that the tests expect of the tool.
    if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(QUILLBOOK_REG_TOOL)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(QUILLBOOK_REG_TOOL, argv.data());
    // Reached only when execv fails. _exit ends the child without running the exit handlers or
    // flushing the stream buffers it copied from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ToolResult result;
  // A tool ended by a signal has no exit status and gives -1, which matches no expected status.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = testsupport::ReadFile(outPath);
  result.err = testsupport::ReadFile(errPath);
  return result;
}

// Starts with a backslash, so it serves as a path below a root for TRegistry and can follow a root
// name directly in a tool argument.
const char kClassKey[] = "\\CLSID\\{5B8E0F6A-2C44-4F0B-9E51-0D1B7A3C9E21}";

// Stores one string and creates the key if needed; an empty name means the key's default value. A
// failed ASSERT_TRUE leaves only this function, not the caller.
void Write(RootKey root, const std::string& key, const std::string& name, const std::string& data) {
  TRegistry registry;
  registry.SetRootKey(root);
  ASSERT_TRUE(registry.OpenKey(key, true));
  registry.WriteString(name, data);
}

// Gives each test a fresh, filled store. The members are built before SetUp runs, so the variable
// is set before the first TRegistry exists.
class RegToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write(RootKey::CurrentUser, "\\Software\\Quillbook1.0\\My Book7", "bookmark",
          "http://quillbook/PAGE3.HTM");
    Write(RootKey::CurrentUser, "\\Software\\Quillbook1.0\\My Book7", "Notes", "line 1\nline 2");
    Write(RootKey::ClassesRoot, kClassKey, "", "eProtocol");
    Write(RootKey::ClassesRoot, std::string(kClassKey) + "\\LocalServer32", "", "/opt/book");
    TRegistry registry;
    // A key without values, for the cases where the key is found but the value is not. No root is
    // set here, and the cases find the key under HKCU, so a new TRegistry starts at the current
    // user.
    ASSERT_TRUE(registry.OpenKey("\\Software\\Other", true));
  }

  testsupport::TempDir m_dir;
  // Must stay below m_dir: its initializer uses the folder, and as the later member it is
  // destroyed first.
  testsupport::ScopedEnv m_store{"QUILLBOOK_REGISTRY", m_dir / "registry.sqlite3"};
};

// One run of the tool and its expected answer. The text in what also becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct ToolCase {
  const char* what;
  std::vector<std::string> args;
  int exitCode;
  std::string out;          // exact standard output
  std::string errFragment;  // must appear in the error output ("" : none expected)
};

// GoogleTest finds this through the namespace of ToolCase and prints the case's name in place of
// its raw bytes.
void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.what; }

// RegToolTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RegToolCaseTest : public RegToolTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(RegToolCaseTest, AnswersAsExpected) {
  const ToolCase& c = GetParam();
  const ToolResult result = RunTool(m_dir, c.args);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_EQ(result.out, c.out);
  // An empty fragment demands silence on standard error; any other needs only to occur somewhere
  // in it, so the full wording stays open.
  if (c.errFragment.empty())
    EXPECT_EQ(result.err, "");
  else
    EXPECT_NE(result.err.find(c.errFragment), std::string::npos) << result.err;
}

const std::string kClassArg = std::string("HKCR") + kClassKey;

// Status 0 goes with an answer, 1 with a key or value that is not there, and 2 with a command line
// the tool rejects, such as an unknown root. In a listing, sub keys come first and end in a
// backslash, then the values follow as "name = data". The line feed in Notes separates the raw
// forms: get prints it as it is, list shows \x0A.
INSTANTIATE_TEST_SUITE_P(
    Commands, RegToolCaseTest,
    ::testing::Values(
        ToolCase{"get",
                 {"get", "HKCU\\Software\\Quillbook1.0\\My Book7", "bookmark"},
                 0,
                 "http://quillbook/PAGE3.HTM\n",
                 ""},
        ToolCase{"get_any_case",
                 {"get", "hkey_current_user\\SOFTWARE\\quillbook1.0\\MY BOOK7", "BOOKMARK"},
                 0,
                 "http://quillbook/PAGE3.HTM\n",
                 ""},
        ToolCase{"get_prints_raw",
                 {"get", "HKCU\\Software\\Quillbook1.0\\My Book7", "notes"},
                 0,
                 "line 1\nline 2\n",
                 ""},
        ToolCase{"get_default_empty_name", {"get", kClassArg, ""}, 0, "eProtocol\n", ""},
        ToolCase{"get_default_at",
                 {"get", "HKEY_CLASSES_ROOT" + std::string(kClassKey), "@"},
                 0,
                 "eProtocol\n",
                 ""},
        ToolCase{"get_missing_key",
                 {"get", "HKCU\\Software\\Missing", "bookmark"},
                 1,
                 "",
                 "key not found: HKEY_CURRENT_USER\\Software\\Missing"},
        ToolCase{"get_missing_value",
                 {"get", "HKCU\\Software\\Other", "bookmark"},
                 1,
                 "",
                 "value not found: bookmark in HKEY_CURRENT_USER\\Software\\Other"},
        ToolCase{"get_missing_default", {"get", "HKCU\\Software\\Other", ""}, 1, "", "value not found: @"},
        ToolCase{"roots_are_separate",
                 {"get", "HKCR\\Software\\Quillbook1.0\\My Book7", "bookmark"},
                 1,
                 "",
                 "key not found"},
        ToolCase{"list_roots", {"list"}, 0, "HKEY_CURRENT_USER\\\nHKEY_CLASSES_ROOT\\\n", ""},
        ToolCase{"list_sub_keys", {"list", "HKCU\\Software"}, 0, "Other\\\nQuillbook1.0\\\n", ""},
        ToolCase{"list_keys_and_values", {"list", kClassArg}, 0, "LocalServer32\\\n@ = eProtocol\n", ""},
        ToolCase{"list_escapes_control_bytes",
                 {"list", "HKCU\\Software\\Quillbook1.0\\My Book7"},
                 0,
                 "bookmark = http://quillbook/PAGE3.HTM\nNotes = line 1\\x0Aline 2\n",
                 ""},
        ToolCase{"list_missing_key", {"list", "HKCU\\Nothing"}, 1, "", "key not found"},
        ToolCase{"delete_missing_key", {"delete", "HKCU\\Software\\Missing"}, 1, "", "key not found"},
        ToolCase{"no_command", {}, 2, "", "Usage: quillbook-reg"},
        ToolCase{"unknown_command", {"frob"}, 2, "", "unknown command 'frob'"},
        ToolCase{"get_without_name", {"get", "HKCU\\Software"}, 2, "", "Usage:"},
        ToolCase{"set_without_data", {"set", "HKCU\\Software", "x"}, 2, "", "Usage:"},
        ToolCase{"list_two_keys", {"list", "HKCU", "HKCR"}, 2, "", "Usage:"},
        ToolCase{"unknown_root", {"get", "HKLM\\Software", "x"}, 2, "", "unknown root key"},
        ToolCase{"delete_root", {"delete", "HKCU\\"}, 2, "", "a root key cannot be deleted"}),
    [](const auto& info) { return std::string(info.param.what); });

// --help, -h and help answer with the usage on standard output; after a
// command's arguments, "-h" is data like any other.
TEST_F(RegToolTest, HelpIsAskedForAsTheCommandOrAfterOne) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"help"}, {"get", "--help"}, {"list", "-h"}, {"delete", "--help"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const ToolResult result = RunTool(m_dir, args);
    EXPECT_EQ(result.exitCode, 0);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the usage.
    EXPECT_EQ(result.out.rfind("Usage: quillbook-reg get KEY NAME", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
  ASSERT_EQ(RunTool(m_dir, {"set", "HKCU\\Software\\Dash", "flag", "-h"}).exitCode, 0);
  EXPECT_EQ(RunTool(m_dir, {"get", "HKCU\\Software\\Dash", "flag"}).out, "-h\n");
}

TEST_F(RegToolTest, SetCreatesTheKeyAndStoresTheDataVerbatim) {
  // Quotes, a semicolon and SQL comment marks would change the meaning of a statement they were
  // pasted into, so the data reads back whole only if it is kept apart from any such text.
  const std::string data = "it's \"quoted\"'); DROP TABLE keys; --";
  ASSERT_EQ(RunTool(m_dir, {"set", "HKCU\\Software\\New Key\\Deep", "Name", data}).exitCode, 0);
  ASSERT_EQ(RunTool(m_dir, {"set", "hkcr\\Fresh", "@", "default"}).exitCode, 0);
  // A second set in another letter case replaces the data, not the name.
  ASSERT_EQ(RunTool(m_dir, {"set", "HKCU\\Software\\Quillbook1.0\\My Book7", "BOOKMARK", "x"}).exitCode, 0);

  // The tool runs have ended by now, so this reads what they left in the store rather than
  // anything held in memory.
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\New Key\\Deep", false));
  EXPECT_EQ(registry.ReadString("Name"), data);
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quillbook1.0\\My Book7", false));
  EXPECT_EQ(registry.ReadString("bookmark"), "x");
  // The name keeps its first spelling, and no second value "BOOKMARK" has appeared beside it.
  EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"bookmark", "Notes"}));
  registry.SetRootKey(RootKey::ClassesRoot);
  ASSERT_TRUE(registry.OpenKey("\\Fresh", false));
  EXPECT_EQ(registry.ReadString(""), "default");
}

// CLSID was only created as the parent of kClassKey, which has a sub key itself, so the delete
// must reach several levels down. The last check shows that the other root keeps its keys.
TEST_F(RegToolTest, DeleteRemovesTheKeyAndWhatIsBelowIt) {
  const ToolResult result = RunTool(m_dir, {"delete", "HKCR\\CLSID"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  TRegistry registry;
  registry.SetRootKey(RootKey::ClassesRoot);
  EXPECT_FALSE(registry.KeyExists(kClassKey));
  EXPECT_FALSE(registry.KeyExists("\\CLSID"));
  registry.SetRootKey(RootKey::CurrentUser);
  EXPECT_TRUE(registry.KeyExists("\\Software\\Quillbook1.0\\My Book7"));
}

TEST_F(RegToolTest, AStoreThatCannotBeOpenedIsReportedWithItsPath) {
  testsupport::WriteFile(m_dir / "plain-file", "not a folder");
  // A plain file stands where the path needs a folder, so opening fails whatever rights the user
  // running the test has.
  const std::string path = m_dir / "plain-file/registry.sqlite3";
  // Replaces the fixture's setting only now, after SetUp has filled the usable store.
  testsupport::ScopedEnv store("QUILLBOOK_REGISTRY", path);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"get", "HKCU\\Software", "x"},
                                               std::vector<std::string>{"set", "HKCU\\Software", "x", "y"},
                                               std::vector<std::string>{"list", "HKCU"}}) {
    const ToolResult result = RunTool(m_dir, args);
    // The command lines are well formed, so the status is 1 for failed work and not 2, for reading
    // and writing commands alike.
    EXPECT_EQ(result.exitCode, 1) << args[0];
    EXPECT_NE(result.err.find("Cannot open the key store " + path), std::string::npos) << result.err;
  }
}

}  // namespace
