/*
 * Supplies the error texts, the decoders for managed values and the argument lookup that bind's
 * adapters call. Each managed-value decode passes its Services pointer to take_state, which
 * refuses a null pointer with the state-missing text naming the key given, so a body never
 * receives a missing value. argument_value refuses a raw byte body before any key lookup. The Arg
 * and OptArg decoders test the error text rather than the returned pointer, because an absent key
 * also yields null.
 */
#include "commands/bind.hpp"

namespace harvo::commands {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

std::string state_missing_text(std::string_view key, std::string_view command) {
  return "state not managed for field `" + std::string(key) + "` on command `" + std::string(command) +
         "`. The host must register it before the page is served";
}

namespace {
template <class T>
bool take_state(const Request& r, T* value, T*& out, std::string_view key, std::string& error) {
  if (!value) {
    error = state_missing_text(key, r.name);
    return false;
  }
  out = value;
  return true;
}
}  // namespace

bool decode(const Request& r, const DbInput&, startup::Db*& out, std::string& error) {
  return take_state(r, r.services.db, out, "state", error);
}
bool decode(const Request& r, const DataDirInput&, startup::DataDir*& out, std::string& error) {
  return take_state(r, r.services.data_dir, out, "dir", error);
}
bool decode(const Request& r, const TroubleInput&, startup::StartupTrouble*& out, std::string& error) {
  return take_state(r, r.services.trouble, out, "state", error);
}
bool decode(const Request& r, const AppInput&, platform::App*& out, std::string& error) {
  return take_state(r, r.services.app, out, "app", error);
}

const json::Value* argument_value(const Request& r, std::string_view key, std::string& error) {
  if (r.raw_bytes) {
    error = invalid_args_text(key, r.name,
                              "command " + std::string(r.name) + " expected a value for key " + std::string(key) +
                                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  // A key absent from the arguments gives null, and each decoder decides whether that is a
  // refusal.
  return r.args.find(key);
}

}  // namespace harvo::commands
