#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/bind.hpp"
#include "commands/catch_all.hpp"

namespace harvo::commands {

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
  // which rejects it with not_found_text); otherwise the call is answered exactly once. This is
  // the one door of the window and the test server: nothing a command or the responder throws
  // passes it.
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

// A reply as the hosts hand it to the page: {"ok": value}, or {"err": text, "kind": code} with the
// kind of failure beside its text, so that whoever reads the text alone reads it as before.
std::string reply_json(const Reply& reply);

// The page's side of reply_json, which both hosts' bridge scripts begin with: `refused(reply)` is
// what a failed call rejects with. A command's failure is an error whose text is the sentence and
// whose kind is the one beside it, so that whoever takes it as a text reads the sentence alone; a
// failure the host tells itself (no kind beside it) is its text.
inline constexpr std::string_view kRefusedScript = R"JS(const refused = (reply) => {
  if (!('kind' in reply)) return reply.err;
  const error = new Error(reply.err);
  error.kind = reply.kind;
  error.toString = () => reply.err;
  return error;
};
)JS";

}  // namespace harvo::commands
