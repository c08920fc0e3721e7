#pragma once

// A member store carried inside the company document as data: its id, its name and every table of
// its store database, each with its column names and rows. A cell is any JSON value as read; the
// import into a store database decides which cells it accepts.

#include <cstdint>
#include <string>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace harvo::company {

using Row = std::vector<json::Value>;

struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<Row> rows;
  bool operator==(const Table&) const = default;
};

struct Branch {
  std::int64_t id = 0;
  std::string name;
  std::vector<Table> tables;
  bool operator==(const Branch&) const = default;
};

json::ReadResult read(const json::Value& v, Table& out);
json::ReadResult read(const json::Value& v, Branch& out);
void write(json::Writer& w, const Table& r);
void write(json::Writer& w, const Branch& r);

}  // namespace harvo::company
