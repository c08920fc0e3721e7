/*
 * Routes the work-report and cost-report operations to their report builders, passing the loaded
 * document, month and payload; the two builders take these in different argument orders.
 */
#include "company/reports/report_ops.hpp"

#include "company/records.hpp"
#include "company/reports/cost_report.hpp"
#include "company/reports/work_report.hpp"

namespace harvo::company {

Outcome<json::Value> work_report_op(OpContext& ctx) {
  return company_work_report(ctx.company, ctx.payload, ctx.year, ctx.month);
}

Outcome<json::Value> cost_report_op(OpContext& ctx) {
  return company_cost_report(ctx.company, ctx.year, ctx.month, ctx.payload);
}

}  // namespace harvo::company
