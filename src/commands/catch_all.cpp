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

namespace {

// What went wrong is not known beyond that something was thrown.
UserError general_error() { return {std::string(kFallback), FailureKind::failed}; }

// The general sentence as a reply, made while memory is there: a failure for want of memory
// could not make it afterwards, and what it threw from a handler would end the program.
Reply general_sentence() { return std::unexpected(general_error()); }

}  // namespace

UserError log_thrown(std::string_view doing) {
  log_cause(doing);
  return general_error();
}

Responder guarded_responder(Responder respond, std::string doing) {
  // A responder answers once, so one sentence made beforehand is enough.
  return [respond = std::move(respond), doing = std::move(doing), fallback = general_sentence()](Reply reply) mutable {
    if (guarded_call(doing, [&] { respond(std::move(reply)); })) return;
    // When this throws too, the caller is left unanswered; the cause is in the log.
    (void)guarded_call(doing, [&] { respond(std::move(fallback)); });
  };
}

void start_guarded_task(platform::BackgroundTasks& tasks, std::string doing,
                        std::function<Reply(std::stop_token)> work, Responder respond) {
  tasks.start([doing, work = std::move(work), respond = guarded_responder(std::move(respond), "answering " + doing),
               fallback = general_sentence()](std::stop_token stop) mutable {
    Reply reply = std::move(fallback);
    (void)guarded_call(doing, [&] { reply = work(stop); });
    respond(std::move(reply));
  });
}

}  // namespace harvo::commands
