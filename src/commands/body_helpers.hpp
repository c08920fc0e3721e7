#pragma once

// Small pieces shared by the command bodies: the refusals that several bodies share word for word,
// the guarded write and the month's reading.

#include <mutex>
#include <string>
#include <string_view>

#include "commands/bind.hpp"
#include "commands/guards.hpp"
#include "db/connection.hpp"
#include "error_text.hpp"
#include "model/plan_input.hpp"

namespace harvo::commands {

inline constexpr std::string_view kNameMissing = "名前を入れてください";
inline constexpr std::string_view kEndBeforeStart = "終わりの時間が、始まりの時間より前になっています";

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
