/*
 * Reads a staff record or staff input out of a JSON value through model::read, passing on its
 * failure text.
 */
#include "company/ops/staff_values.hpp"

namespace harvo::company {
namespace {

template <class Rec>
std::expected<Rec, std::string> read_record(const json::Value& v) {
  // Default-constructed first; model::read then fills it.
  Rec out;
  if (auto r = model::read(v, out); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace

std::expected<model::Staff, std::string> staff_from_value(const json::Value& v) {
  return read_record<model::Staff>(v);
}

std::expected<model::StaffInput, std::string> staff_input_from_value(const json::Value& v) {
  return read_record<model::StaffInput>(v);
}

}  // namespace harvo::company
