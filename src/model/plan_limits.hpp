#pragma once

// The headcounts of a month's plan held to what the saves allow: a need cell asks for
// 0..kMostNeedCount people, a time need and each role of it for 0..kMaxHeadcount. The planners and
// diagnoses make a seat for each person asked for and add the counts up, so a count beyond these (in
// a store another program wrote) would set their work without bound; nobody beyond the staff could
// be seated anyway.

#include <optional>

#include "model/plan_input.hpp"

namespace harvo::model {

bool keeps_headcount_limits(const PlanInput& plan);

// Holds each headcount to its limit: a larger count counts as the most, as the save of a need cell
// stores it, and one below zero as zero.
void hold_headcount_limits(PlanInput& plan);

// `plan` itself when it keeps the limits (nothing is copied); otherwise `held`, made a copy of it
// held to them.
const PlanInput& within_headcount_limits(const PlanInput& plan, std::optional<PlanInput>& held);

}  // namespace harvo::model
