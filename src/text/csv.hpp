#pragma once

// A small CSV reader and writer (RFC 4180 with the common relaxations on line ends).
// Reading: "," between fields, fields optionally in double quotes (a doubled quote inside stands
// for one), records ended by CR, LF or CR LF, empty lines skipped, no header handling, records of
// any length, field texts kept exactly. Writing: quotes only where a field needs them, CR LF after
// every record, every record as long as the first.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "expected.hpp"

namespace harvo::text {

using CsvRecord = std::vector<std::string>;

// Fails on a quote that is never closed, on text between a closing quote and the next separator,
// and on a quote inside an unquoted field.
Expected<std::vector<CsvRecord>, Error> read_csv(std::string_view text);

class CsvWriter {
 public:
  // Fails, and writes nothing, when the record's length differs from the first record's.
  Expected<void, Error> write_record(const CsvRecord& record);
  // The whole text; fails when it is not valid UTF-8.
  Expected<std::string, Error> finish() &&;

 private:
  std::string out_;
  std::optional<std::size_t> width_;
};

}  // namespace harvo::text
