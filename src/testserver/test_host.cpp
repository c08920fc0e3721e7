/*
 * Builds the test host from the start-up step's result and stands in for the desktop host's system
 * actions: opening a target is only recorded, and file dialogs answer from a queue a test fills.
 * The services struct points into the host's own members, which stay put because the host lives on
 * the heap and is handed out only through its unique_ptr.
 */
#include "testserver/test_host.hpp"

#include <unistd.h>

#include <system_error>

#include "startup/startup.hpp"

namespace harvo::testserver {

Expected<std::unique_ptr<TestHost>, std::string> TestHost::start(const std::filesystem::path& data_dir) {
  auto started = startup::run_startup(data_dir);
  if (!started) return std::unexpected(started.error());
  auto host = std::make_unique<TestHost>();
  host->db_ = std::move(started->db);
  host->data_dir_ = std::move(started->data_dir);
  host->trouble_ = std::move(started->trouble);
  host->services_.db = host->db_.get();
  host->services_.data_dir = &host->data_dir_;
  host->services_.trouble = &host->trouble_;
  host->services_.app = host.get();
  host->services_.tasks = &host->tasks_;
  return host;
}

Expected<void, std::string> TestHost::open_with_system(const std::string& target) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(target);
  return {};
}

std::filesystem::path TestHost::program_dir() const {
  std::error_code ec;
  // Reads the running program's path through Linux's /proc; if that fails, the current folder is
  // returned instead.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

void TestHost::set_dialog_answers(const json::Array& answers) {
  std::lock_guard lock(mutex_);
  // Replaces every answer still queued.
  dialog_answers_.assign(answers.begin(), answers.end());
}

json::Value TestHost::next_dialog_answer() {
  std::lock_guard lock(mutex_);
  // An empty queue answers null.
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
