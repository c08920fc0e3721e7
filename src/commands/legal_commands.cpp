// The store's labour-law settings and the month's labour-law report.

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/body_helpers.hpp"
#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "db/legal_settings.hpp"
#include "error_text.hpp"
#include "legal/labour_check.hpp"
#include "legal/month_sources.hpp"
#include "model/legal_settings.hpp"

namespace harvo::commands {

// One setting as sent: a two-element array of the key text and the value text or null.
struct SettingPairArg {
  // The setting's key, read from the first element.
  std::string key;
  std::optional<std::string> value;
};

// The shape is checked first, so three items fail with "invalid length 3, expected a tuple of size
// 2"; if the key fails to read, its error is returned and the value is not read.
json::ReadResult read(const json::Value& v, SettingPairArg& out) {
  constexpr std::string_view kShape = "a tuple of size 2";
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, kShape));
  const auto& items = v.as_array();
  if (items.size() != 2) {
    return std::unexpected("invalid length " + std::to_string(items.size()) + ", expected " + std::string(kShape));
  }
  if (auto r = json::read(items[0], out.key); !r) return r;
  return json::read(items[1], out.value);
}

namespace {

// Reading the settings is refused in company mode.
Outcome<model::LegalSettings> get_legal_settings(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  return user_result(db::load_legal_settings(db.conn));
}

// Every pair is checked before the lock is taken; the first problem ends the call with its text,
// and nothing is stored.
Outcome<void> save_legal_settings(startup::Db& db, const std::vector<SettingPairArg>& sent) {
  std::vector<db::SettingPair> pairs;
  pairs.reserve(sent.size());
  for (const SettingPairArg& p : sent) {
    if (auto problem = model::legal_setting_pair_problem(p.key, p.value)) return std::unexpected(std::move(*problem));
    pairs.emplace_back(p.key, p.value);
  }
  std::lock_guard lock(db.mutex);
  // The guard's own Outcome<void> is returned unchanged.
  if (auto g = company_mode_guard(db.conn); !g) return g;
  return user_result(db::store_legal_settings(db.conn, pairs));
}

// The settings are loaded first because both load_check_input and check_labor_law need them, and
// the basis is passed on as sent.
Outcome<legal::LegalReport> legal_report(startup::Db& db, std::int32_t year, std::uint32_t month,
                                         const std::string& basis) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  auto settings = db::load_legal_settings(db.conn);
  if (!settings) return std::unexpected(user_error_text(settings.error()));
  auto input = legal::load_check_input(db.conn, year, month, basis, *settings);
  if (!input) return std::unexpected(user_error_text(input.error()));
  // The check's result is returned directly, without going through user_result.
  return legal::check_labor_law(*input, *settings);
}

}  // namespace

// The "pairs" argument is an array of two-element arrays, each read by the read function above.
void add_legal_commands(std::vector<Command>& table) {
  table.push_back({"get_legal_settings", commands::bind(get_legal_settings, DbInput{})});
  table.push_back(
      {"save_legal_settings", commands::bind(save_legal_settings, DbInput{}, Arg<std::vector<SettingPairArg>>{"pairs"})});
  table.push_back({"legal_report", commands::bind(legal_report, DbInput{}, Arg<std::int32_t>{"year"},
                                                  Arg<std::uint32_t>{"month"}, Arg<std::string>{"basis"})});
}

}  // namespace harvo::commands
