#include "commands/catch_all.hpp"

#include <cstdio>
#include <exception>

#include "error_text.hpp"

namespace harvo::commands {

void log_cause(std::string_view doing) noexcept {
  const int length = static_cast<int>(doing.size());
  try {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%.*s failed: %s\n", length, doing.data(), e.what());
  } catch (...) {
    std::fprintf(stderr, "%.*s failed\n", length, doing.data());
  }
}

std::string log_thrown(std::string_view doing) {
  log_cause(doing);
  return std::string(kFallback);
}

Responder guarded_responder(Responder respond, std::string doing) {
  return [respond = std::move(respond), doing = std::move(doing)](Reply reply) {
    try {
      respond(std::move(reply));
      return;
    } catch (...) {
      reply = std::unexpected(log_thrown(doing));
    }
    try {
      respond(std::move(reply));
    } catch (...) {
      log_cause(doing);  // the caller is left unanswered; the cause is in the log
    }
  };
}

void start_guarded_task(platform::BackgroundTasks& tasks, std::string doing,
                        std::function<Reply(std::stop_token)> work, Responder respond) {
  tasks.start([doing, work = std::move(work),
               respond = guarded_responder(std::move(respond), "answering " + doing)](std::stop_token stop) {
    Reply reply;
    try {
      reply = work(stop);
    } catch (...) {
      reply = std::unexpected(log_thrown(doing));
    }
    respond(std::move(reply));
  });
}

}  // namespace harvo::commands
