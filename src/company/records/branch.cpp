/*
 * Converts a branch and its raw tables to and from JSON. A table is a name, its column names and
 * rows of JSON cells. Readers reset their target first. The table writer emits rows itself so that
 * each cell passes through write_cell.
 */
#include "company/records/branch.hpp"

#include "json/record_write.hpp"

namespace harvo::company {

using json::member;
using json::RecordReader;

json::ReadResult read(const json::Value& v, Table& out) {
  out = {};
  return RecordReader(v, "Table", 3)
      .required("name", out.name)
      .required("columns", out.columns)
      .required("rows", out.rows)
      .finish();
}

json::ReadResult read(const json::Value& v, Branch& out) {
  out = {};
  return RecordReader(v, "Branch", 3)
      .required("id", out.id)
      .required("name", out.name)
      .required("tables", out.tables)
      .finish();
}

namespace {

// A real cell keeps its mark of a real (2.0 stays 2.0), so it goes back into the database as REAL.
void write_cell(json::Writer& w, const json::Value& cell) {
  // Real cells go through real() so they keep their real mark; every other cell is written as it
  // is.
  if (cell.is_real()) {
    w.real(cell.as_real().value);
  } else {
    w.value(cell);
  }
}

}  // namespace

void write(json::Writer& w, const Table& r) {
  w.begin_object();
  member(w, "name", r.name);
  member(w, "columns", r.columns);
  // Rows are written by hand rather than with member, so each cell goes through write_cell.
  w.key("rows");
  w.begin_array();
  for (const Row& row : r.rows) {
    w.begin_array();
    for (const json::Value& cell : row) write_cell(w, cell);
    w.end_array();
  }
  w.end_array();
  w.end_object();
}

void write(json::Writer& w, const Branch& r) {
  w.begin_object();
  member(w, "id", r.id);
  member(w, "name", r.name);
  member(w, "tables", r.tables);
  w.end_object();
}

}  // namespace harvo::company
