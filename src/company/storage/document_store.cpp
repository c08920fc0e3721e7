#include "company/storage/document_store.hpp"

#include <mutex>
#include <set>

#include "company/storage/actual_days_check.hpp"
#include "company/storage/format_upgrade.hpp"
#include "company/storage/policy_check.hpp"
#include "error_text.hpp"
#include "model/calendar.hpp"

namespace harvo::company {
namespace {

bool structure_holds(const Company& c) {
  if (c.stores.empty()) return false;
  std::set<std::int64_t> stores, people, duties;
  for (const Branch& b : c.stores) {
    if (b.id < 1 || !stores.insert(b.id).second) return false;
  }
  for (const Person& p : c.people) {
    if (p.staff.id < 1 || p.staff.id >= c.nextId || !people.insert(p.staff.id).second) return false;
  }
  for (const Duty& d : c.duties) {
    if (d.id < 1 || d.id >= c.nextId || !duties.insert(d.id).second) return false;
  }
  if (c.defaultTravelMinutes < 0 || c.defaultTravelMinutes > 180) return false;
  for (const Person& p : c.people) {
    if (!stores.contains(p.homeStoreId)) return false;
    bool home_member = false;
    for (const Membership& m : p.memberships) {
      if (!stores.contains(m.storeId)) return false;
      home_member = home_member || m.storeId == p.homeStoreId;
    }
    if (!home_member) return false;
  }
  for (const Duty& d : c.duties) {
    bool ok = stores.contains(d.storeId) && people.contains(d.personId) && model::is_valid_date_text(d.date) &&
              d.fromMin >= 0 && d.fromMin <= 1439 && d.fromMin < d.toMin && d.toMin <= 2880 && d.breakMin >= 0 &&
              d.breakMin < d.toMin - d.fromMin && d.breakStartMin >= d.fromMin &&
              d.breakStartMin + d.breakMin <= d.toMin &&
              (d.restAfter == "none" || d.restAfter == "next_day" || d.restAfter == "after_end");
    if (!ok) return false;
  }
  for (const SourceLink& s : c.sources) {
    if (!stores.contains(s.storeId) || !people.contains(s.personId)) return false;
  }
  for (const model::DayWish& w : c.wishes) {
    if (!people.contains(w.staffId) || !model::is_valid_date_text(w.date)) return false;
  }
  return true;
}

// The last document text read or written and the record it reads as. Nearly every call loads the
// document, and the page's next call usually finds the text the last one left; reading a year of
// duties is the slowest step of such a call, so an unchanged text is read once. The whole text is
// the key, so a copy from here is what reading it again would give. A saved record is kept with
// the text written from it: writing and reading back give the same record (the records' own
// promise), so the view after a change need not read what it has just written.
struct LastRead {
  std::mutex mutex;
  std::string text;
  std::optional<Company> company;
};

LastRead& last_read() {
  static LastRead last;
  return last;
}

void remember_text(std::string text, const Company& company) {
  LastRead& last = last_read();
  std::lock_guard lock(last.mutex);
  last.text = std::move(text);
  last.company = company;
}

Outcome<Company> read_company_text(std::string body, const json::Bound* bound) {
  LastRead& last = last_read();
  {
    std::lock_guard lock(last.mutex);
    if (last.company && last.text == body) return *last.company;
  }
  auto company = read_company_json(body, bound);
  if (company) remember_text(std::move(body), *company);
  return company;
}

}  // namespace

Outcome<bool> company_mode_enabled(db::Connection& conn) {
  return user_result(conn.query_value<bool>("SELECT EXISTS(SELECT 1 FROM company_state WHERE id=1)"));
}

Outcome<void> validate_company(const Company& company) {
  if (auto r = validate_actual_days(company); !r) return r;
  if (auto r = validate_planning_policy(company.planningPolicy, company); !r) return r;
  if (!structure_holds(company)) return std::unexpected(std::string(kCompanyInconsistent));
  return {};
}

Outcome<std::optional<Company>> load_company_state(db::Connection& conn, const json::Bound* bound) {
  auto st = conn.prepare("SELECT revision,body FROM company_state WHERE id=1");
  if (!st) return std::unexpected(user_error_text(st.error()));
  auto has = st->step();
  if (!has) return std::unexpected(user_error_text(has.error()));
  if (!*has) return std::optional<Company>();
  std::int64_t revision = st->int64(0);
  std::string body = st->text(1);
  st = db::Statement();

  auto company = read_company_text(std::move(body), bound);
  if (!company) return std::unexpected(std::string(kCompanyUnreadable));
  if (company->format != 1 && company->format != 2) return std::unexpected(std::string(kCompanyTooNew));
  // The column is the truth; the number inside the text is never trusted.
  company->revision = revision;
  if (auto r = upgrade_company_actuals(*company); !r) return std::unexpected(r.error());
  if (auto r = validate_company(*company); !r) return std::unexpected(r.error());
  return std::optional<Company>(std::move(*company));
}

Outcome<void> save_company_state(db::Connection& conn, Company& company,
                                                    std::int64_t expected_revision, std::string_view label) {
  if (auto r = upgrade_company_actuals(company); !r) return r;
  if (auto r = validate_company(company); !r) return r;

  auto tx = conn.transaction();
  if (!tx) return std::unexpected(user_error_text(tx.error()));
  auto fail = [](const Error& e) { return std::unexpected(user_error_text(e)); };

  std::int64_t revision = 1;
  {
    auto st = conn.prepare("SELECT revision,body FROM company_state WHERE id=1");
    if (!st) return fail(st.error());
    auto has = st->step();
    if (!has) return fail(has.error());
    if (!*has) {
      if (expected_revision != 0) return std::unexpected(std::string(kCompanyRevisionConflict));
    } else {
      std::int64_t stored = st->int64(0);
      if (stored != expected_revision) return std::unexpected(std::string(kCompanyRevisionConflict));
      std::string old_body = st->text(1);
      st = db::Statement();
      if (auto r = conn.execute("INSERT INTO company_history(label,body) VALUES(?1,?2)", label, old_body); !r) {
        return fail(r.error());
      }
      revision = stored + 1;
    }
  }

  std::int64_t previous = company.revision;
  company.revision = revision;
  std::string text = write_company_json(company);
  auto done = [&]() -> db::Result<void> {
    if (auto r = conn.execute(
            "INSERT INTO company_state(id,revision,body) VALUES(1,?1,?2) "
            "ON CONFLICT(id) DO UPDATE SET revision=excluded.revision,body=excluded.body",
            revision, text);
        !r) {
      return std::unexpected(r.error());
    }
    if (auto r = conn.execute(
            "DELETE FROM company_history WHERE id NOT IN(SELECT id FROM company_history ORDER BY id DESC LIMIT 20)");
        !r) {
      return std::unexpected(r.error());
    }
    return tx->commit();
  }();
  if (!done) {
    // The caller drops the document on failure, but it must not carry a revision never stored.
    company.revision = previous;
    return fail(done.error());
  }
  remember_text(std::move(text), company);
  return {};
}

Outcome<std::vector<CompanyHistoryRow>> list_company_history(db::Connection& conn) {
  auto rows = conn.query_list("SELECT id,label,made_at FROM company_history ORDER BY id DESC LIMIT 20",
                              [](const db::Statement& st) {
                                return CompanyHistoryRow{st.int64(0), st.text(1), st.text(2)};
                              });
  if (!rows) return std::unexpected(user_error_text(rows.error()));
  return std::move(*rows);
}

}  // namespace harvo::company
