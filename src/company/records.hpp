#pragma once

// Every record of the company document.

#include "company/records/actual_day.hpp"
#include "company/records/branch.hpp"
#include "company/records/company.hpp"
#include "company/records/duty.hpp"
#include "company/records/payload_read.hpp"
#include "company/records/person.hpp"
#include "company/records/planning_policy.hpp"
#include "company/records/travel.hpp"
#include "company/records/values.hpp"
