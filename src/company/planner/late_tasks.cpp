/*
 * Groups the company's late duties by store and date in one sweep. Then, for each selected store
 * and each listed date, it hands out closing and then cleaning. A task that any duty of that day
 * already carries is left alone. Otherwise the task goes to a duty with no task whose person is
 * qualified for it. People who can do only that task come first, then the lowest person id, then
 * the earliest start.
 */
#include "company/planner/late_tasks.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "company/planner/duty_time.hpp"

namespace harvo::company {

void assign_late_tasks(Company& company, const std::vector<std::int64_t>& store_ids,
                       const std::vector<std::string>& dates) {
  const PlanningPolicy& policy = company.planningPolicy;
  if (!policy.enabled || !policy.assignLateTasks) return;

  // Late duties grouped by (store, date), in document order.
  std::unordered_map<std::int64_t, std::unordered_map<std::string_view, std::vector<std::size_t>>> late;
  for (std::size_t i = 0; i < company.duties.size(); ++i) {
    const Duty& d = company.duties[i];
    if (is_late_duty(policy, d)) late[d.storeId][d.date].push_back(i);
  }
  struct Task {
    std::string_view value;
    bool PersonProfile::*qualified;
  };
  const Task tasks[] = {{"closing", &PersonProfile::canClose}, {"cleaning", &PersonProfile::canClean}};

  for (std::int64_t store : store_ids) {
    auto by_store = late.find(store);
    if (by_store == late.end()) continue;
    for (const std::string& date : dates) {
      auto by_date = by_store->second.find(date);
      if (by_date == by_store->second.end()) continue;
      std::vector<std::size_t> list = by_date->second;
      std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
        return company.duties[a].fromMin < company.duties[b].fromMin;
      });
      for (const Task& task : tasks) {
        const bool handed_out = std::any_of(list.begin(), list.end(), [&](std::size_t i) {
          return company.duties[i].lateTask == task.value;
        });
        if (handed_out) continue;
        struct Candidate {
          std::size_t duty;
          int both;
          std::int64_t person;
        };
        std::vector<Candidate> candidates;
        for (std::size_t i : list) {
          const Duty& d = company.duties[i];
          // A duty that already has a task, including one given closing just before, cannot take
          // the other task.
          if (d.lateTask && !d.lateTask->empty()) continue;
          const PersonProfile* profile = profile_of(policy, d.personId);
          if (!profile || !(profile->*task.qualified)) continue;
          candidates.push_back({i, profile->canClean && profile->canClose ? 1 : 0, d.personId});
        }
        if (candidates.empty()) continue;
        // Example: closers 7 and 3 can also clean, 9 can only close. Closing goes to 9. For
        // cleaning, 9 is then taken, and 3 beats 7 by id.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
          return a.both != b.both ? a.both < b.both : a.person < b.person;
        });
        company.duties[candidates.front().duty].lateTask = std::string(task.value);
      }
    }
  }
}

}  // namespace harvo::company
