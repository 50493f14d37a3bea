// The include graph of the source tree: arrows point down only, and the
// toolkit headers stay inside the two platform back ends that wrap them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Layers from the bottom up; a folder may include its own headers and those
// of the layers before it.
const std::vector<std::string> kLayers = {
    "platform/system", "platform/registry", "platform/com", "platform/urlmon", "platform/shell",
    "platform/ui",     "platform/browser", "archive", "settings", "display", "reader", "splash", "app",
};

// Header prefixes of the C libraries we wrap, and where each may be included.
struct Wrapped {
  std::regex header;
  std::vector<std::string> allowedIn;
};

const std::vector<Wrapped>& WrappedLibraries() {
  static const std::vector<Wrapped> kWrapped = {
      {std::regex(R"(^(gtk|gdk)/)"), {"platform/ui", "platform/browser/webkit"}},
      {std::regex(R"(^(webkit2|webkitdom|jsc)/)"), {"platform/browser/webkit"}},
      {std::regex(R"(^(glib|gio|glib-object)[./])"), {"platform/"}},
      {std::regex(R"(^gdk-pixbuf/)"), {"platform/ui", "platform/browser"}},
      {std::regex(R"(^sqlite3\.h$)"), {"platform/registry"}},
  };
  return kWrapped;
}

std::string LayerOf(const std::string& relative) {
  std::string best;
  for (const auto& layer : kLayers)
    if (relative.rfind(layer + "/", 0) == 0 && layer.size() > best.size()) best = layer;
  return best;
}

int Rank(const std::string& layer) {
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == layer) return static_cast<int>(i);
  return -1;
}

// The layer a project header belongs to, from its include path.
std::string LayerOfInclude(const std::string& include) {
  std::string best;
  for (const auto& layer : kLayers)
    if (include.rfind(layer + "/", 0) == 0 && layer.size() > best.size()) best = layer;
  return best;
}

bool StartsWithAny(const std::string& path, const std::vector<std::string>& prefixes) {
  for (const auto& p : prefixes)
    if (path.rfind(p, 0) == 0) return true;
  return false;
}

}  // namespace

TEST(Layers, IncludesPointDownAndToolkitsStayInTheirBackEnds) {
  const char* sourceDir = std::getenv("QUILLBOOK_SOURCE_DIR");
  ASSERT_NE(sourceDir, nullptr);
  const fs::path root(sourceDir);
  const std::regex includeLine(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
  std::vector<std::string> violations;
  size_t filesRead = 0;

  for (const auto& top : kLayers) {
    const fs::path folder = root / top;
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const auto ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".cc" && ext != ".c") continue;
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      const std::string layer = LayerOf(relative);
      ++filesRead;
      std::ifstream in(entry.path());
      std::string line;
      int lineNumber = 0;
      while (std::getline(in, line)) {
        ++lineNumber;
        std::smatch m;
        if (!std::regex_search(line, m, includeLine)) continue;
        const std::string include = m[1];
        const std::string where = relative + ":" + std::to_string(lineNumber) + " includes " + include;
        const std::string target = LayerOfInclude(include);
        if (!target.empty() && Rank(target) > Rank(layer)) violations.push_back(where + " (a layer above)");
        for (const auto& wrapped : WrappedLibraries())
          if (std::regex_search(include, wrapped.header) && !StartsWithAny(relative, wrapped.allowedIn))
            violations.push_back(where + " (outside its wrapper)");
      }
    }
  }
  EXPECT_GT(filesRead, 0u);
  for (const auto& v : violations) ADD_FAILURE() << v;
}
