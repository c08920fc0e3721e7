#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/bind.hpp"

namespace harvo::commands {

using Responder = std::function<void(Reply)>;

struct Command {
  std::string_view name;
  Handler handler;
  // A command that runs as a task: it gets the responder and answers when it is done.
  std::function<void(const Request&, Responder)> task;
};

class Dispatcher {
 public:
  Dispatcher();
  // A dispatcher over another table of commands (tests build small ones).
  explicit Dispatcher(std::vector<Command> commands);

  // Serves one call. Returns false when the name is no command (the call is left to the host,
  // which rejects it with not_found_text); otherwise the responder is used exactly once. This is
  // the one door of the window and the test server: nothing a command throws passes it.
  bool invoke_handler(std::string_view name, const json::Value& args, bool raw_bytes, Services& services,
                      Responder respond) const;

  // For callers that wait: the reply, with the not-found rejection filled in.
  Reply invoke(std::string_view name, const json::Value& args, Services& services, bool raw_bytes = false) const;

  const Command* find(std::string_view name) const;
  std::size_t size() const { return commands_.size(); }
  std::vector<std::string_view> names() const;

 private:
  std::vector<Command> commands_;  // sorted by (length, name)
};

std::string not_found_text(std::string_view name);

// Whatever a command throws ends only that call: the page gets the general sentence and the
// program goes on; the cause goes to the error stream. Call only inside a catch handler (it
// throws the exception again to read it).
Reply thrown_reply(std::string_view name);

}  // namespace harvo::commands
