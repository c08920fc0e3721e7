#pragma once

// Anything thrown where the program answers someone (a command's body, the responder that carries
// a reply, work beside the window, the window's bridge) ends only that answer: it becomes the
// general sentence, and what was being done and why it failed go to the error stream, where the
// program keeps its log. Nothing thrown ends the program.

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "commands/bind.hpp"
#include "platform/background_tasks.hpp"

namespace harvo::commands {

// How a host answers one call. A responder that throws has not answered.
using Responder = std::function<void(Reply)>;

// Call only inside a catch handler (it throws the exception again to read it). Writes
// "<doing> failed: <cause>" to the error stream. Allocates nothing, so it cannot throw in its turn.
void log_cause(std::string_view doing) noexcept;

// log_cause, and returns the general sentence.
UserError log_thrown(std::string_view doing);

// Calls `fn` where nothing may be thrown back: a callback of the window's toolkit, a destructor.
// What `fn` throws is logged as log_cause does and goes no further. Whether `fn` returned.
template <class Fn>
bool guarded_call(std::string_view doing, Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
    return true;
  } catch (...) {
    log_cause(doing);
    return false;
  }
}

// `respond`, made safe to call anywhere: when it throws, it is called once more with the general
// sentence, and when that throws too, the cause is only logged.
Responder guarded_responder(Responder respond, std::string doing);

// Runs `work` as one of `tasks` and answers its reply through `respond` from there. Off the
// window's thread nothing else would catch what `work` or `respond` throws, and the program would
// end; here it is answered and logged like a command's.
void start_guarded_task(platform::BackgroundTasks& tasks, std::string doing,
                        std::function<Reply(std::stop_token)> work, Responder respond);

}  // namespace harvo::commands
