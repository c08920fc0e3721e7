#include "testserver/test_host.hpp"

#include <unistd.h>

#include <system_error>

namespace harvo::testserver {

std::expected<std::unique_ptr<TestHost>, std::string> TestHost::start(const std::filesystem::path& data_dir) {
  auto host = std::make_unique<TestHost>();
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return std::unexpected(ec.message());
  host->data_dir_.path = data_dir;
  host->services_.data_dir = &host->data_dir_;
  host->services_.trouble = &host->trouble_;
  host->services_.app = host.get();
  return host;
}

std::expected<void, std::string> TestHost::open_with_system(const std::string& target) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(target);
  return {};
}

std::filesystem::path TestHost::program_dir() const {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

void TestHost::set_dialog_answers(const json::Array& answers) {
  std::lock_guard lock(mutex_);
  dialog_answers_.assign(answers.begin(), answers.end());
}

json::Value TestHost::next_dialog_answer() {
  std::lock_guard lock(mutex_);
  if (dialog_answers_.empty()) return nullptr;
  json::Value v = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  return v;
}

json::Value TestHost::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace harvo::testserver
