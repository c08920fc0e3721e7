#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "commands/command_table.hpp"

namespace harvo::commands {
namespace {

// The manual's page named in the words, since nothing else tells the user where it should lie.
std::string page_at(const std::filesystem::path& path) { return "使い方の紙（" + path.string() + "）"; }

// The manual's pages lie in the folder "manual" beside the program.
Outcome<void> open_manual(platform::App& app, const std::optional<std::string>& mode) {
  const char* page = nullptr;
  if (!mode) {
    page = "index.html";
  } else if (*mode == "company") {
    page = "upgrade-1.3.html";
  } else {
    return std::unexpected("使い方の画面を選び直してください");
  }

  std::filesystem::path dir = app.program_dir();
  if (dir.empty()) return std::unexpected("使い方の紙が見つかりませんでした");
  std::filesystem::path path = dir / "manual" / page;
  std::error_code ec;
  bool exists = std::filesystem::exists(path, ec);
  if (ec || !exists) return std::unexpected(page_at(path) + "が見つかりませんでした");

  if (!app.open_with_system(path.string())) return std::unexpected(page_at(path) + "を開けませんでした");
  return {};
}

}  // namespace

void add_manual_commands(std::vector<Command>& table) {
  table.push_back({"open_manual", commands::bind(open_manual, AppInput{}, OptArg<std::string>{"mode"})});
}

}  // namespace harvo::commands
