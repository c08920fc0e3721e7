// The folders of src/ include one another only downwards, as ARCHITECTURE.md's layer table says:
// each folder names the folders it uses directly, and may include those and whatever they may.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace harvo {
namespace {

namespace fs = std::filesystem;

// "" is the files directly in src/: the error value, Expected and the user's error texts.
const std::map<std::string, std::vector<std::string>> kMayUse = {
    {"", {"text"}},
    {"text", {}},
    {"json", {"text"}},
    {"files", {}},
    {"model", {"json"}},
    {"db", {"model", "json", "text", "files"}},
    {"engine", {"model", "json"}},
    {"diagnose", {"engine", "model"}},
    {"legal", {"db", "engine", "model"}},
    {"embedded", {}},
    {"output", {"model", "text", "embedded", "files"}},
    {"platform", {}},
    {"startup", {"db"}},
    {"company", {"db", "engine", "diagnose", "legal", "output", "startup"}},
    {"update", {"db", "startup", "platform"}},
    {"commands",
     {"company", "db", "diagnose", "engine", "embedded", "json", "legal", "model", "output", "platform", "startup",
      "text", "update"}},
    {"app", {"commands", "startup", "platform"}},
    {"testserver", {"commands", "startup", "platform"}},
};

// The folder and every folder below it that it may reach through the ones it names.
std::set<std::string> reachable(const std::string& folder) {
  std::set<std::string> seen{folder};
  std::vector<std::string> todo{folder};
  while (!todo.empty()) {
    std::string at = todo.back();
    todo.pop_back();
    for (const std::string& next : kMayUse.at(at)) {
      if (seen.insert(next).second) todo.push_back(next);
    }
  }
  return seen;
}

// The folder part of each `#include "folder/..."` in a file; includes of src/'s own files have none.
std::vector<std::string> included_folders(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  const std::string marker = "#include \"";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(marker, 0) != 0) continue;
    std::string target = line.substr(marker.size());
    auto slash = target.find('/');
    auto quote = target.find('"');
    if (slash != std::string::npos && slash < quote) out.push_back(target.substr(0, slash));
  }
  return out;
}

std::vector<std::string> wrong_includes(const std::string& folder, const fs::path& file) {
  const std::set<std::string> allowed = reachable(folder);
  std::vector<std::string> wrong;
  for (const std::string& target : included_folders(file)) {
    if (!allowed.contains(target)) wrong.push_back(fs::relative(file, HARVO_SOURCE_DIR).string() + " -> " + target);
  }
  return wrong;
}

TEST(Layers, EveryFolderIncludesOnlyTheLayersBelowIt) {
  const fs::path src = fs::path(HARVO_SOURCE_DIR) / "src";
  std::vector<std::string> wrong;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(src)) {
    if (entry.is_directory()) {
      const std::string folder = entry.path().filename().string();
      ASSERT_TRUE(kMayUse.contains(folder)) << "src/" << folder << " has no row in the layer table";
      for (const auto& inner : fs::recursive_directory_iterator(entry.path())) {
        if (!inner.is_regular_file()) continue;
        ++files;
        for (std::string& w : wrong_includes(folder, inner.path())) wrong.push_back(std::move(w));
      }
    } else {
      ++files;
      for (std::string& w : wrong_includes("", entry.path())) wrong.push_back(std::move(w));
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
}  // namespace harvo
