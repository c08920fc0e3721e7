#pragma once

// Builds a command's adapter from its body and its ordered list of inputs: the managed values it
// needs and its JSON arguments with their keys. The adapter takes the inputs in list order, stops
// at the first one that fails, calls the body, and writes its result as the reply.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "commands/services.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write_values.hpp"

namespace harvo::commands {

// A reply: the result as JSON text, or the text the page's call is rejected with, with its kind.
using Reply = Expected<std::string, UserError>;

struct Request {
  std::string_view name;
  // The arguments; anything that is not an object has no keys.
  const json::Value& args;
  // The call carried a raw byte body instead of JSON arguments.
  bool raw_bytes = false;
  Services& services;
};

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
std::string state_missing_text(std::string_view key, std::string_view command);

// Managed values.
struct DbInput {
  using value_type = startup::Db*;
};
struct DataDirInput {
  using value_type = startup::DataDir*;
};
struct TroubleInput {
  using value_type = startup::StartupTrouble*;
};
struct AppInput {
  using value_type = platform::App*;
};

// A JSON argument that must be present (null refused unless T accepts it, as json::Value does).
template <class T>
struct Arg {
  using value_type = T;
  std::string_view key;
};
// A JSON argument that may be missing or null.
template <class T>
struct OptArg {
  using value_type = std::optional<T>;
  std::string_view key;
};

bool decode(const Request& r, const DbInput&, startup::Db*& out, std::string& error);
bool decode(const Request& r, const DataDirInput&, startup::DataDir*& out, std::string& error);
bool decode(const Request& r, const TroubleInput&, startup::StartupTrouble*& out, std::string& error);
bool decode(const Request& r, const AppInput&, platform::App*& out, std::string& error);

// The argument's value, or null when its key is absent; sets `error` for a raw byte body.
const json::Value* argument_value(const Request& r, std::string_view key, std::string& error);

template <class T>
bool decode(const Request& r, const Arg<T>& arg, T& out, std::string& error) {
  const json::Value* v = argument_value(r, arg.key, error);
  if (!error.empty()) return false;
  if (!v) {
    error = invalid_args_text(arg.key, r.name,
                              "command " + std::string(r.name) + " missing required key " + std::string(arg.key));
    return false;
  }
  using json::read;  // unqualified, so records' own readers are found by their namespace
  if (auto res = read(*v, out); !res) {
    error = invalid_args_text(arg.key, r.name, res.error());
    return false;
  }
  return true;
}

template <class T>
bool decode(const Request& r, const OptArg<T>& arg, std::optional<T>& out, std::string& error) {
  const json::Value* v = argument_value(r, arg.key, error);
  if (!error.empty()) return false;
  if (!v) return true;
  using json::read;  // unqualified, so records' own readers are found by their namespace
  if (auto res = read(*v, out); !res) {
    error = invalid_args_text(arg.key, r.name, res.error());
    return false;
  }
  return true;
}

template <class T>
T& unwrap(T& v) {
  return v;
}
inline startup::Db& unwrap(startup::Db* p) { return *p; }
inline startup::DataDir& unwrap(startup::DataDir* p) { return *p; }
inline startup::StartupTrouble& unwrap(startup::StartupTrouble* p) { return *p; }
inline platform::App& unwrap(platform::App* p) { return *p; }

template <class T>
Reply write_outcome(Outcome<T>&& outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return json::to_json_text(*outcome);
}
inline Reply write_outcome(Outcome<void>&& outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return std::string("null");
}

using Handler = std::function<Reply(const Request&)>;

template <class Body, class... Inputs>
Handler bind(Body body, Inputs... inputs) {
  return [body = std::move(body), inputs = std::make_tuple(inputs...)](const Request& r) -> Reply {
    std::tuple<typename Inputs::value_type...> values{};
    std::string error;
    bool complete = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (decode(r, std::get<I>(inputs), std::get<I>(values), error) && ...);
    }(std::index_sequence_for<Inputs...>{});
    if (!complete) return std::unexpected(std::move(error));
    return write_outcome(std::apply([&](auto&... v) { return body(unwrap(v)...); }, values));
  };
}

}  // namespace harvo::commands
