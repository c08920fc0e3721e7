/*
 * Checks the cost PINs store by store, in the document's order. Each store's snapshot is opened
 * and its store row read, and stores without a cost lock are skipped. Each locked store's PIN from
 * the payload is verified, and the first failure stops the loop, leaving later stores unchecked.
 */
#include "company/storage/cost_pins.hpp"

#include "company/storage/snapshot.hpp"
#include "db/conditions.hpp"
#include "db/cost_pin.hpp"
#include "error_text.hpp"

namespace harvo::company {
namespace {

// An empty view comes back when "pins" is missing or not an object, or when this store's entry is
// missing or not a string. The view points into `payload` and is valid only while it lives.
std::string_view pin_for(const json::Value& payload, std::int64_t store_id) {
  const json::Value* pins = payload.find("pins");
  if (!pins || !pins->is_object()) return {};
  const json::Value* pin = pins->find(std::to_string(store_id));
  if (!pin || !pin->is_string()) return {};
  return pin->as_string();
}

}  // namespace

Outcome<void> check_cost_pins(const Company& company, const json::Value& payload) {
  for (const Branch& branch : company.stores) {
    auto conn = load_store_snapshot(branch);
    if (!conn) return std::unexpected(conn.error());
    auto store = db::read_store(*conn);
    if (!store) return std::unexpected(user_error_text(store.error()));
    if (!store->costLocked) continue;
    auto ok = db::verify_cost_pin(*conn, pin_for(payload, branch.id));
    if (!ok) return std::unexpected(user_error_text(ok.error()));
    if (!*ok) return std::unexpected(branch.name + "の暗証番号を確認してください");
  }
  return {};
}

}  // namespace harvo::company
