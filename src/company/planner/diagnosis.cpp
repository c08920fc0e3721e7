/*
 * Collects one month's issues in three passes. First each saved duty dated in the month goes
 * through DutyChecker, and a refusal becomes a constraint issue. Then, for every open day of each
 * store plan, StoreMeter gives the staffing rows; each row lacking people becomes a shortage
 * message with its missing roles and up to three reasons the store's people could not fill it, and
 * the meter's group coverage may add one more. Last, when the policy assigns late tasks, a store
 * day with late duties but no cleaning or closing task gets a constraint issue.
 */
#include "company/planner/diagnosis.hpp"

#include <map>
#include <set>
#include <string>

#include "company/planner/duty_checks.hpp"
#include "company/planner/duty_time.hpp"
#include "company/planner/generate.hpp"
#include "company/planner/shortfall.hpp"
#include "output/clock_text.hpp"

namespace harvo::company {

namespace {

constexpr std::string_view kNoReason = "勤務可能な職員・役割・勤務パターンを確認してください";

// Lists only roles with fewer people than needed that the plan knows, e.g. need 3 and have 1 gives
// the role name with 2; empty when none, otherwise bracketed.
std::string role_part(const model::PlanInput& plan, const engine::TimeStaffing& row) {
  std::string texts;
  for (const engine::RoleStaffing& r : row.roles) {
    if (r.have >= r.need) continue;
    auto role = std::find_if(plan.roles.begin(), plan.roles.end(), [&](const model::Role& x) { return x.id == r.roleId; });
    if (role == plan.roles.end()) continue;
    if (!texts.empty()) texts += "、";
    texts += role->name + " " + std::to_string(r.need - r.have) + "人";
  }
  return texts.empty() ? texts : "（" + texts + "）";
}

CompanyIssue store_issue(std::string kind, std::string message, const std::string& date, std::int64_t store) {
  CompanyIssue issue;
  issue.kind = std::move(kind);
  issue.message = std::move(message);
  issue.date = date;
  issue.storeId = store;
  return issue;
}

}  // namespace

std::vector<CompanyIssue> company_diagnosis_text(const Company& company, const StorePlans& plans, std::int32_t year,
                                                 std::uint32_t month) {
  std::vector<CompanyIssue> out;
  const std::string prefix = month_prefix(year, month);
  const DutyChecker checker(company, plans);

  for (const Duty& d : company.duties) {
    if (!starts_with(d.date, prefix)) continue;
    if (auto refused = checker.check(d, d.id)) {
      out.push_back({"constraint", std::string(*refused), d.date, d.personId, d.storeId, d.id});
    }
  }

  for (const auto& [store, plan] : plans) {
    StoreMeter meter(company, plan, store);
    for (std::size_t day = 0; day < plan.days.size(); ++day) {
      if (!plan.days[day].open) continue;
      const engine::DayStaffing staffing = meter.staffing(day);
      // The refusal of each person's pattern on this day, asked once for all rows of the day.
      std::map<std::pair<std::size_t, std::size_t>, std::optional<std::string_view>> refusals;
      for (const engine::TimeStaffing& row : staffing.rows) {
        if (row.missing < 1) continue;
        std::set<std::string_view> reasons;
        for (std::size_t s = 0; s < plan.staff.size(); ++s) {
          for (std::size_t p = 0; p < plan.patterns.size(); ++p) {
            const model::ShiftPattern& pattern = plan.patterns[p];
            // Half-open overlap: a pattern 540–1020 meets a row 1000–1100 but not a row 1020–1100.
            if (!(pattern.startMin < row.endMin && pattern.endMin > row.startMin)) continue;
            auto [it, fresh] = refusals.try_emplace({s, p});
            if (fresh) {
              const Duty candidate =
                  duty_from_pattern(company.earlyPatterns, plan, store, plan.staff[s].staff.id, day, pattern);
              it->second = checker.check(candidate, std::nullopt);
            }
            if (it->second) reasons.insert(*it->second);
          }
        }
        std::string reason_text;
        int taken = 0;
        // The set removes repeated reasons and orders them; only the first three are joined.
        for (std::string_view r : reasons) {
          if (taken++ == 3) break;
          if (!reason_text.empty()) reason_text += "／";
          reason_text += r;
        }
        if (reasons.empty()) reason_text = kNoReason;
        std::string message = output::format_clock_minutes(row.startMin) + "〜" +
                              output::format_clock_minutes(row.endMin) + "：" + std::to_string(row.missing) +
                              "人不足" + role_part(plan, row) + "。" + reason_text;
        out.push_back(store_issue("shortage", std::move(message), plan.days[day].date, store));
      }
      if (const std::int64_t groups = meter.coverage(day); groups > 0) {
        out.push_back(store_issue("shortage", "最低配置の役割グループが" + std::to_string(groups) + "人不足しています",
                                  plan.days[day].date, store));
      }
    }
  }

  const PlanningPolicy& policy = company.planningPolicy;
  // Late-task checks run only when the policy is on and assigns late tasks; days with no late duty
  // are skipped.
  if (policy.enabled && policy.assignLateTasks) {
    for (const auto& [store, plan] : plans) {
      for (const model::PlanDay& day : plan.days) {
        bool any = false, cleaning = false, closing = false;
        for (const Duty& d : company.duties) {
          if (d.storeId != store || d.date != day.date || !is_late_duty(policy, d)) continue;
          any = true;
          cleaning = cleaning || d.lateTask == "cleaning";
          closing = closing || d.lateTask == "closing";
        }
        if (!any) continue;
        if (!cleaning) out.push_back(store_issue("constraint", "遅番の清掃係が未割当です", day.date, store));
        if (!closing) out.push_back(store_issue("constraint", "遅番のレジ締め係が未割当です", day.date, store));
      }
    }
  }
  return out;
}

}  // namespace harvo::company
