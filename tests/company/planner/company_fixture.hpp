#pragma once

// A small company made by hand for the planner: stores with the days of a real month (all open),
// people with memberships, and the store plans re-pointed at the people as the planner sees them.
// Tests change what they need and call `repoint()` after changing people or wishes.

#include <cstdint>
#include <string>
#include <vector>

#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "../../engine/plan_fixture.hpp"

namespace harvo::testing {

struct CompanyFixture {
  company::Company company;
  company::StorePlans plans;
  std::int32_t year = 2026;
  std::uint32_t month = 5;

  model::PlanInput& store(std::int64_t id) {
    auto& plan = plans[id];
    if (plan.days.empty()) plan = month_plan(year, month);
    return plan;
  }

  company::Person& person(std::int64_t id, std::int64_t home, std::vector<std::int64_t> stores,
                          std::vector<std::int64_t> roles = {}) {
    company::Person p;
    p.staff.id = id;
    p.staff.name = "person" + std::to_string(id);
    p.staff.status = "active";
    p.staff.availableWeekdays = 127;
    p.homeStoreId = home;
    for (std::int64_t s : stores) p.memberships.push_back({s, roles});
    p.conditionsConfirmed = true;
    company.people.push_back(std::move(p));
    return company.people.back();
  }

  void repoint() {
    for (auto& [id, plan] : plans) {
      // Keep the pairs given in person ids: a test writes them that way.
      auto pairs = plan.rules.pairs;
      company::point_plan_at_people(plan, id, company);
      plan.rules.pairs = pairs;
    }
  }

  static company::Duty duty(std::int64_t person, std::int64_t store, std::string date, std::int64_t from,
                            std::int64_t to, std::int64_t brk = 0) {
    company::Duty d;
    d.personId = person;
    d.storeId = store;
    d.date = std::move(date);
    d.fromMin = from;
    d.toMin = to;
    d.breakMin = brk;
    d.breakStartMin = from;
    d.label = "custom";
    return d;
  }

  company::Duty& add(company::Duty d) {
    d.id = company.nextId++;
    company.duties.push_back(std::move(d));
    return company.duties.back();
  }
};

}  // namespace harvo::testing
