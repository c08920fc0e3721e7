#pragma once

// The program started on a data folder, its commands called through the command table as the
// page calls them. A start-up that fails or a command that refuses ends the benchmark, since its
// figures would mean nothing.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/dispatcher.hpp"
#include "json/parse.hpp"
#include "startup/startup.hpp"

namespace harvo::bench {

struct BenchProgram {
  startup::Started started;
  commands::Services services;
  commands::Dispatcher dispatcher;

  // `ms`, when given, gets the time the start-up took.
  explicit BenchProgram(const std::filesystem::path& data_dir, double* ms = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    auto s = startup::run_startup(data_dir);
    if (ms) *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!s) {
      std::printf("start-up failed: %s\n", s.error().c_str());
      std::exit(1);
    }
    started = std::move(*s);
    services.db = started.db.get();
    services.data_dir = &started.data_dir;
    services.trouble = &started.trouble;
  }
  BenchProgram(const BenchProgram&) = delete;
  BenchProgram& operator=(const BenchProgram&) = delete;

  db::Connection& conn() { return started.db->conn; }

  // The reply's "ok" value. `ms` gets the time the command itself took, without reading its
  // reply here.
  json::Value call(std::string_view name, const std::string& args, double* ms = nullptr) {
    auto reply = answer(name, args, ms);
    if (!reply) {
      std::printf("%.*s refused: %s\n", static_cast<int>(name.size()), name.data(), reply.error().c_str());
      std::exit(1);
    }
    return *json::parse(*reply);
  }

  // The reply's text, or the text of the command's refusal, for a measure of a refusal.
  commands::Reply answer(std::string_view name, const std::string& args, double* ms = nullptr) {
    json::Value parsed = *json::parse(args);
    const auto t0 = std::chrono::steady_clock::now();
    auto reply = dispatcher.invoke(name, parsed, services);
    if (ms) *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return reply;
  }
};

}  // namespace harvo::bench
