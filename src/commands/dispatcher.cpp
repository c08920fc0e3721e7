/*
 * Looks up commands by name in a table sorted by name length and then by name, and runs them,
 * turning anything a handler or task throws into an error reply. invoke_handler is the core: find
 * rejects names outside the length bounds and binary-searches the rest. A plain handler is
 * answered after it returns, while a task gets a responder that forwards only its first reply.
 * invoke wraps invoke_handler in a promise for callers that wait, and reply_json renders a reply
 * as the ok/err JSON the page reads.
 */
#include "commands/dispatcher.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>

#include "commands/command_table.hpp"
#include "json/write.hpp"

namespace harvo::commands {
namespace {

// find refuses any name outside these lengths before searching, so they must span the length of
// every registered name, or a command outside them is never found.
constexpr std::size_t kShortestName = 8;
constexpr std::size_t kLongestName = 22;

// Shorter names sort first and equal lengths compare as text; for example "check_pin" (9) comes
// before "list_actual" (11), and "get_needs" before "check_pin" would be wrong only if they had
// equal length.
bool by_length_then_name(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string reply_json(const Reply& reply) {
  // The ok value is spliced in as it stands, so it must already be JSON text, while the error text
  // and its kind are escaped through append_string.
  if (reply) return "{\"ok\":" + *reply + "}";
  std::string out = "{\"err\":";
  json::append_string(out, reply.error());
  out += ",\"kind\":";
  json::append_string(out, failure_code(reply.error().kind));
  return out + "}";
}

Dispatcher::Dispatcher() : Dispatcher(command_table()) {}

// The table is sorted once here with the same comparator that find's lower_bound uses; if the two
// ever differ, the binary search gives wrong answers.
Dispatcher::Dispatcher(std::vector<Command> commands) : commands_(std::move(commands)) {
  std::sort(commands_.begin(), commands_.end(),
            [](const Command& a, const Command& b) { return by_length_then_name(a.name, b.name); });
}

const Command* Dispatcher::find(std::string_view name) const {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  auto it = std::lower_bound(commands_.begin(), commands_.end(), name,
                             [](const Command& c, std::string_view n) { return by_length_then_name(c.name, n); });
  // lower_bound gives the first entry not less than the name, so anything but an exact match there
  // means the name is absent.
  if (it == commands_.end() || it->name != name) return nullptr;
  return &*it;
}

// The names come out in the table's sorted order, not in the order they were registered.
std::vector<std::string_view> Dispatcher::names() const {
  std::vector<std::string_view> out;
  for (const Command& c : commands_) out.push_back(c.name);
  return out;
}

bool Dispatcher::invoke_handler(std::string_view name, const json::Value& args, bool raw_bytes, Services& services,
                                Responder respond) const {
  const Command* command = find(name);
  if (!command) return false;
  Request request{command->name, args, raw_bytes, services};
  const std::string doing = "command " + std::string(command->name);
  Responder answer = guarded_responder(std::move(respond), "answering " + doing);
  if (command->task) {
    // A task that throws may already have handed its responder on; the call is answered once.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Responder once = [answered, answer = std::move(answer)](Reply reply) {
      if (!answered->exchange(true)) answer(std::move(reply));
    };
    try {
      command->task(request, once);
    } catch (...) {
      // If the task answered before throwing, the flag is already set and this error reply is
      // dropped.
      once(std::unexpected(log_thrown(doing)));
    }
    return true;
  }
  Reply reply;
  try {
    reply = command->handler(request);
  } catch (...) {
    reply = std::unexpected(log_thrown(doing));
  }
  answer(std::move(reply));
  return true;
}

Reply Dispatcher::invoke(std::string_view name, const json::Value& args, Services& services, bool raw_bytes) const {
  std::promise<Reply> promise;
  auto future = promise.get_future();
  bool handled = invoke_handler(name, args, raw_bytes, services,
                                [&promise](Reply reply) { promise.set_value(std::move(reply)); });
  // The promise is only set by the responder, so get waits until a task that answers later has
  // done so.
  if (!handled) return std::unexpected(not_found_text(name));
  return future.get();
}

}  // namespace harvo::commands
