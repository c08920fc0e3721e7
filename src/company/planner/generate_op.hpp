#pragma once

// The company command's "generate": fill the request's month for the stores the page selected.

#include "company/commands/operation.hpp"

namespace harvo::company {

// Payload: storeIds (list of integers).
Outcome<Changed> generate_operation(OpContext& ctx);

}  // namespace harvo::company
