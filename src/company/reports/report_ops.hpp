#pragma once

// The two month reports as rows of the company operation table: they read the loaded document and
// answer their reply; nothing is saved.

#include "company/commands/operation.hpp"

namespace harvo::company {

Outcome<json::Value> work_report_op(OpContext& ctx);
Outcome<json::Value> cost_report_op(OpContext& ctx);

}  // namespace harvo::company
