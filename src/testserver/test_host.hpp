#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "commands/services.hpp"
#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::testserver {

// The test server's stand-in for the desktop host: runs the start-up step on a data folder,
// holds the managed values, records what the page asked the system to open, and answers file
// dialogs from answers a test set beforehand.
class TestHost : public platform::App {
 public:
  static Expected<std::unique_ptr<TestHost>, std::string> start(const std::filesystem::path& data_dir);

  commands::Services& services() { return services_; }

  Expected<void, std::string> open_with_system(const std::string& target) override;
  std::filesystem::path program_dir() const override;

  void set_dialog_answers(const json::Array& answers);
  json::Value next_dialog_answer();
  json::Value opened() const;

 private:
  commands::Services services_;
  std::unique_ptr<startup::Db> db_;
  startup::DataDir data_dir_;
  startup::StartupTrouble trouble_;
  mutable std::mutex mutex_;
  std::deque<json::Value> dialog_answers_;
  json::Array opened_;
  // Last, so that it is destroyed first: an update still at work ends before the store goes.
  platform::BackgroundTasks tasks_;
};

}  // namespace harvo::testserver
