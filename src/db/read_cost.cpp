#include "db/read_cost.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "db/schema_budget.hpp"

namespace harvo::db {

namespace {

// The time limit is measured against our own restores and grows with what they read, not with
// the file's size on the disk. Every page in use is read twice (SQLite's quick check, then the copy
// of the rows, written again into the new store and indexed); a freed page is not read at all (the
// quick check reads only the pages that list them). A store of ordinary rows restores at some 30 MB
// of pages a second or more on an ordinary PC, under load too (the "copies" benchmark: its 34 MB copy
// in 0.6 s, in 1.2 s while the machine is busy with other work). The
// documents read whole (the company document, as every company command reads it, and the
// scheduling rules) are judged besides, at some 6 MB a second where they cost most (a copy holding
// a 70 MB document restored in up to 14 s; the "company-copies" benchmark's, at some 20 MB a
// second). The limit leaves room for a machine ten times slower than that, or as slow under heavy
// load: 25 s for opening the file and its schema, and a second more for every 2 MiB read and for
// every 0.6 MiB of documents. A lock another program holds counts for none of it: it is waited for
// a few seconds at most (time_limit.hpp).
std::atomic<std::chrono::milliseconds> least_time_limit{std::chrono::seconds(25)};
constexpr std::uint64_t kBytesPerMsAtWorst = (std::uint64_t{2} << 20) / 1000;
constexpr std::uint64_t kDocumentBytesPerMsAtWorst = (std::uint64_t{6} << 20) / 10 / 1000;

}  // namespace

std::chrono::milliseconds span_for(const ReadCost& cost) {
  return std::chrono::milliseconds(cost.bytes / kBytesPerMsAtWorst + cost.document_bytes / kDocumentBytesPerMsAtWorst);
}

std::chrono::milliseconds import_time_limit(const ReadCost& cost) { return least_time_limit.load() + span_for(cost); }

void set_least_import_time_limit(std::chrono::milliseconds least) { least_time_limit.store(least); }

std::uint64_t data_bytes(const files::ReadFile& file) {
  std::uint64_t bytes = 0;
  for (off_t at = 0;;) {
    const off_t data = ::lseek(file.fd(), at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // no data past `at`
    if (data < 0) return file.size();
    const off_t hole = ::lseek(file.fd(), data, SEEK_HOLE);
    if (hole < 0) return file.size();  // a file system that tells no holes: all of it is data
    bytes += static_cast<std::uint64_t>(hole - data);
    at = hole;
  }
  return bytes;
}

Imported<std::uint64_t> bytes_in_use(Connection& file, const Reading& reading) {
  std::int64_t values[3] = {0, 0, 0};
  {
    const SchemaBudget budget(file, reading.bounds);
    const char* pragmas[3] = {"PRAGMA src.page_count", "PRAGMA src.freelist_count", "PRAGMA src.page_size"};
    for (int i = 0; i < 3; ++i) {
      auto value = file.query_value<std::int64_t>(pragmas[i]);
      if (!value) return std::unexpected(refused_by_file(value.error(), reading));
      values[i] = *value;
    }
  }
  const auto [pages, freed, page_size] = values;
  if (pages < freed || freed < 0 || page_size <= 0) return std::unexpected(not_ours());
  return static_cast<std::uint64_t>(pages - freed) * static_cast<std::uint64_t>(page_size);
}

Imported<std::uint64_t> document_bytes(Connection& file, const Judged& judged, const Reading& reading) {
  std::uint64_t bytes = 0;
  for (const char* table : {"company_state", "scheduling_rules"}) {
    if (!judged.shape->tables.contains(std::string(table))) continue;
    auto length = file.query_value<std::int64_t>("SELECT COALESCE(SUM(octet_length(body)), 0) FROM src." +
                                                 identifier(table) + " NOT INDEXED");
    if (!length) return std::unexpected(refused_by_file(length.error(), reading));
    bytes += static_cast<std::uint64_t>(std::max<std::int64_t>(*length, 0));
  }
  return bytes;
}

}  // namespace harvo::db
