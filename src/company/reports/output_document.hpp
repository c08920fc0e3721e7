#pragma once

// The document the company's output commands read. They never change it, so no revision is asked.

#include <string>

#include "company/records.hpp"
#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

// The stored document; refused with the user's text while company mode is off. The caller holds the
// Db mutex while it reads the connection.
Outcome<Company> load_output_document(db::Connection& conn);

}  // namespace harvo::company
