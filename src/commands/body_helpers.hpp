#pragma once

// Small pieces shared by the command bodies: turning database results into the user's text, and
// the refusals that several bodies share word for word.

#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/bind.hpp"
#include "commands/error_text.hpp"
#include "commands/guards.hpp"
#include "db/connection.hpp"
#include "model/plan_input.hpp"

namespace harvo::commands {

inline constexpr std::string_view kNameMissing = "名前を入れてください";
inline constexpr std::string_view kEndBeforeStart = "終わりの時間が、始まりの時間より前になっています";

// A database result as the body's outcome: a failure becomes the user's sentence.
template <class T>
Outcome<T> user_result(db::Result<T>&& r) {
  if (!r) return std::unexpected(user_error_text(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

inline std::unexpected<std::string> refuse(std::string_view message) {
  return std::unexpected(std::string(message));
}

// Runs a write under the lock, refused while company mode is on.
template <class Write>
Outcome<void> guarded_write(startup::Db& db, Write write) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return g;
  return user_result(write(db.conn));
}

// A month as the reading commands see it: its plan input and its saved rows.
struct MonthData {
  model::PlanInput plan;
  std::vector<model::Assignment> rows;
};

// Reads both under the caller's lock.
Outcome<MonthData> read_month(db::Connection& conn, std::int32_t year, std::uint32_t month);

}  // namespace harvo::commands
