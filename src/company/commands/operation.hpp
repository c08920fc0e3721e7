#pragma once

// What one company operation is: a function that works on the loaded company document of one call,
// and the row that names it in the operation table (operations.cpp). The dispatcher
// (`run_company_command`) loads the document, checks the revision, runs the row's function, saves
// once under the row's history label and answers the month's view; a failing function stores
// nothing, since its changed copy of the document is dropped.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/last_key_wins.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace harvo::company {

struct Company;

// Everything an operation gets. `conn` is profile 1's open store database, where the document
// lives; an operation never saves through it (the dispatcher does), but may read the history or
// other tables. `company` is this call's own copy of the document: change it in place.
struct OpContext {
  db::Connection& conn;
  Company& company;
  std::int32_t year;    // the month the screen shows
  std::uint32_t month;  // 1..12, already checked
  const json::Value& payload;
};

// A change that succeeded. `extra` members are added to the view the dispatcher answers with
// (for example a notice for the user); most operations leave it empty.
struct Changed {
  std::vector<json::Member> extra;
};

// Changes the document; the dispatcher then saves it under the row's label and answers the view.
using ChangeFn = Outcome<Changed> (*)(OpContext&);
// Reads the document and answers a value of its own; nothing is saved and no revision is needed.
// It must not change `company`.
using ReportFn = Outcome<json::Value> (*)(OpContext&);

// One row of the operation table: set exactly one of `change` and `report`.
struct Operation {
  std::string_view name;
  // The history label of the save (a change), empty for a report.
  std::string_view label;
  ChangeFn change = nullptr;
  ReportFn report = nullptr;
};

// Every operation except "snapshot" and "config", which the dispatcher answers itself.
std::span<const Operation> operations();
// The row with exactly this name (case counts), or null.
const Operation* find_operation(std::string_view name);

// "2026-04-" for April 2026: a duty, wish or actual day belongs to the month when its date text
// begins with it.
std::string month_prefix(std::int32_t year, std::uint32_t month);

// The text for a payload key that is missing or does not read as its type.
std::string payload_key_text(std::string_view key);

// Reads one payload key as T with T's JSON reader. A payload that is no object, or has no such
// key, gives null, which only optional<T> (absent) and json::Value (null) accept. Any failure
// gives payload_key_text(key); the reader's own description is never shown.
template <class T>
Outcome<T> company_arg(const json::Value& payload, std::string_view key) {
  static const json::Value null_value;
  const json::Value* v = payload.is_object() ? payload.find(key) : nullptr;
  T out{};
  using json::read;  // unqualified, so records' own readers are found by their namespace
  // A payload is a plain JSON value: inside a record too, a key sent twice counts once, the last.
  if (auto r = read(v ? json::last_key_wins(*v) : null_value, out); !r) return std::unexpected(payload_key_text(key));
  return out;
}

}  // namespace harvo::company
