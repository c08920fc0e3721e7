#pragma once

// What a chosen file makes a command read, and so the time the command may spend on it: the limit
// starts with a least span for opening the file and its schema and grows with what is read, as
// that becomes known, never with the file's size on the disk (a file or its log may run on past
// what it holds, in holes that take no room).

#include <chrono>
#include <cstdint>

#include "db/connection.hpp"
#include "db/import_failure.hpp"
#include "db/store_judge.hpp"
#include "files/read_file.hpp"

namespace harvo::db {

struct ReadCost {
  std::uint64_t bytes = 0;           // read once or more: pages in use, the log, a private copy
  std::uint64_t document_bytes = 0;  // the documents within them that are read whole and judged
};
std::chrono::milliseconds import_time_limit(const ReadCost& cost);
// The span that reading `cost` adds to the least one.
std::chrono::milliseconds span_for(const ReadCost& cost);
// Tests shorten the least limit, which a file of no size has, so that a file built to take long
// is given up in a moment.
void set_least_import_time_limit(std::chrono::milliseconds least);

// The bytes of a file that hold data, its holes left out: what reading it costs.
std::uint64_t data_bytes(const files::ReadFile& file);

// The bytes of the file's pages in use, as its header counts them with its log's: what SQLite reads
// to judge the file and take its rows, whatever the file's size on the disk. Read under the
// schema's budget, since SQLite loads a schema that another program changed since the attach
// before anything else.
Imported<std::uint64_t> bytes_in_use(Connection& file, const Reading& reading);

// The bytes of the documents that are read whole and judged (the company document and the
// scheduling rules), as the file stores them, where its version has them.
Imported<std::uint64_t> document_bytes(Connection& file, const Judged& judged, const Reading& reading);

}  // namespace harvo::db
