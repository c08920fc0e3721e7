/*
 * Reads and writes the whole company document as JSON, and turns it to and from stored text. The
 * reader clears the target and names each of the thirteen keys through one RecordReader chain. The
 * writer emits the same keys in the same order. The text functions wrap these: parse and then
 * read, or build the value and then turn it into text.
 */
#include "company/records/company.hpp"

#include "json/parse.hpp"
#include "json/record_write.hpp"

namespace harvo::company {

using json::member;
using json::RecordReader;

json::ReadResult read(const json::Value& v, Company& out) {
  // Resetting first means no value from an earlier use of `out` survives, and any field the chain
  // does not fill keeps the struct's default.
  out = {};
  // The count passed, 13, equals the number of keys the chain names; planningPolicy and actualDays
  // are the only ones read with defaulted.
  return RecordReader(v, "Company", 13)
      .required("format", out.format)
      .required("revision", out.revision)
      .required("nextId", out.nextId)
      .required("stores", out.stores)
      .required("people", out.people)
      .required("sources", out.sources)
      .required("duties", out.duties)
      .required("wishes", out.wishes)
      .required("defaultTravelMinutes", out.defaultTravelMinutes)
      .required("travel", out.travel)
      .required("earlyPatterns", out.earlyPatterns)
      .defaulted("planningPolicy", out.planningPolicy)
      .defaulted("actualDays", out.actualDays)
      .finish();
}

// Key order here is the declared field order, which the header promises for the stored text.
void write(json::Writer& w, const Company& r) {
  w.begin_object();
  member(w, "format", r.format);
  member(w, "revision", r.revision);
  member(w, "nextId", r.nextId);
  member(w, "stores", r.stores);
  member(w, "people", r.people);
  member(w, "sources", r.sources);
  member(w, "duties", r.duties);
  member(w, "wishes", r.wishes);
  member(w, "defaultTravelMinutes", r.defaultTravelMinutes);
  member(w, "travel", r.travel);
  member(w, "earlyPatterns", r.earlyPatterns);
  member(w, "planningPolicy", r.planningPolicy);
  member(w, "actualDays", r.actualDays);
  w.end_object();
}

std::string write_company_json(const Company& company) { return json::to_json_text(company); }

// Parsing and reading fail separately, and either error is passed on unchanged; `company` is
// returned only after the read succeeds, so no partly filled record leaves this function.
Outcome<Company> read_company_json(std::string_view text, const json::Bound* bound) {
  auto value = json::parse(text, bound);
  if (!value) return std::unexpected(value.error());
  Company company;
  if (auto r = read(*value, company); !r) return std::unexpected(r.error());
  return company;
}

}  // namespace harvo::company
