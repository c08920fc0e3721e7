/*
 * Fills a jinjer monthly template with one store's duties for one month and returns the file as
 * Shift_JIS bytes. The month and store are checked first, then the template is read. Jinjer ids
 * from the people's profiles are mapped to people, and the month's duties are grouped by person
 * and date. Everyone with a duty at the store must have an id. A template with no ids and no
 * content gets generated rows. Each template row whose id matches a member or worker gets every
 * day cell rewritten. The export is refused unless every worker was matched and the row count is
 * within the limit; the rows are then written as CSV and encoded.
 */
#include "company/reports/jinjer_csv.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "company/reports/jinjer_template.hpp"
#include "model/calendar.hpp"
#include "model/time_checks.hpp"
#include "text/csv.hpp"
#include "text/shift_jis.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

constexpr std::string_view kNoStore = "出力する店舗を選んでください";
constexpr std::string_view kDuplicateId = "ジンジャー従業員IDが重複しています";
constexpr std::string_view kWorkerWithoutId = "勤務のある職員にジンジャー従業員IDが未設定です";
constexpr std::string_view kRowsWithoutIds = "テンプレートの職員行に従業員IDがありません";
constexpr std::string_view kIdTwice = "テンプレート内に同じ従業員IDが複数あります";
constexpr std::string_view kTwoDuties = "に同じ職員の勤務が複数あります。ジンジャーの1日1セルに表せません";
constexpr std::string_view kNightWork = "の夜間勤務はジンジャーの時刻表記を確認してから出力してください";
constexpr std::string_view kWorkerMissing =
    "勤務のある職員がテンプレートにいません。対象の打刻グループと従業員IDを確認してください";
constexpr std::string_view kTooManyRows = "ジンジャーCSVの上限5,000件を超えています。打刻グループを分けてください";
constexpr std::string_view kNotShiftJis =
    "ジンジャーCSVに使用できない文字があります。氏名やテンプレートを確認してください";
constexpr std::size_t kMaxRows = 5000;

// 5 gives "05" and 12 gives "12".
std::string two_digits(std::uint32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Hours are not padded and minutes are padded to two digits. 545 gives "9:05" and 1500 gives
// "25:00".
std::string clock_text(std::int64_t minutes) {
  std::int64_t m = minutes % 60;
  if (m < 0) m = -m;
  return std::to_string(minutes / 60) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

// From 540 to 1080 with a 60-minute break starting at 720 gives "9:00,18:00,12:00,13:00"; without
// a break only the first two times appear.
std::string duty_cell(const Duty& d) {
  std::string cell = clock_text(d.fromMin) + "," + clock_text(d.toMin);
  // GCC 12 at -O3 sees an overlap in std::string's insert that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  if (d.breakMin > 0) cell += "," + clock_text(d.breakStartMin) + "," + clock_text(d.breakStartMin + d.breakMin);
#pragma GCC diagnostic pop
  return cell;
}

bool blank(std::string_view cell) { return text::trim_white_space(cell).empty(); }

// A linear search in which the first profile with this person id wins; null when there is none.
const PersonProfile* profile_of(const Company& company, std::int64_t person_id) {
  for (const auto& p : company.planningPolicy.people) {
    if (p.personId == person_id) return &p;
  }
  return nullptr;
}

bool is_member(const Person& person, std::int64_t store_id) {
  return std::any_of(person.memberships.begin(), person.memberships.end(),
                     [&](const Membership& m) { return m.storeId == store_id; });
}

}  // namespace

Outcome<std::string> export_jinjer_csv(const Company& company, std::int32_t year,
                                                          std::uint32_t month, std::int64_t storeId,
                                                          std::string_view template_bytes) {
  // This runs before the template is read, since the header search needs a valid month length.
  if (auto ok = model::month_guard(year, month); !ok) return std::unexpected(ok.error());
  bool store_known = std::any_of(company.stores.begin(), company.stores.end(),
                                 [&](const Branch& b) { return b.id == storeId; });
  if (!store_known) return std::unexpected(std::string(kNoStore));

  auto read = read_jinjer_template(template_bytes, year, month);
  if (!read) return std::unexpected(read.error());
  JinjerTemplate& t = *read;

  std::unordered_map<std::string, std::int64_t> id_map;
  for (const auto& person : company.people) {
    const PersonProfile* profile = profile_of(company, person.staff.id);
    if (!profile || profile->jinjerId.empty()) continue;
    // A jinjer id shared by two people refuses the whole export, even when neither works at this
    // store.
    if (!id_map.emplace(profile->jinjerId, person.staff.id).second) return std::unexpected(std::string(kDuplicateId));
  }

  char prefix_buf[32];
  // March 2024 gives "2024-03-", the start of every date in that month.
  std::snprintf(prefix_buf, sizeof prefix_buf, "%04d-%02u-", year, month);
  const std::string prefix = prefix_buf;

  // The month's duties of every person by date, in document order.
  std::map<std::pair<std::int64_t, std::string>, std::vector<const Duty*>> by_day;
  std::set<std::int64_t> workers;
  for (const auto& d : company.duties) {
    if (!d.date.starts_with(prefix)) continue;
    // Duties at every store are kept. A duty at another store is what leaves a day cell empty
    // rather than "休み".
    by_day[{d.personId, d.date}].push_back(&d);
    if (d.storeId == storeId) workers.insert(d.personId);
  }
  for (std::int64_t w : workers) {
    const PersonProfile* profile = profile_of(company, w);
    // Every worker at this store must have an id before any row is filled.
    if (!profile || profile->jinjerId.empty()) return std::unexpected(std::string(kWorkerWithoutId));
  }

  const std::size_t first_row = t.header_index + 1;
  bool any_id = false;
  bool any_content = false;
  for (std::size_t r = first_row; r < t.rows.size(); ++r) {
    const auto& row = t.rows[r];
    // Only rows below the header are examined.
    if (row.size() > t.id_column && !blank(row[t.id_column])) any_id = true;
    if (std::any_of(row.begin(), row.end(), [](const std::string& c) { return !blank(c); })) any_content = true;
  }
  if (!any_id) {
    if (any_content) return std::unexpected(std::string(kRowsWithoutIds));
    // An empty template gets one row for everyone of the store who has an id.
    t.rows.resize(first_row);
    const std::size_t width = t.rows[t.header_index].size();
    for (const auto& person : company.people) {
      std::int64_t id = person.staff.id;
      if (!is_member(person, storeId) && !workers.contains(id)) continue;
      const PersonProfile* profile = profile_of(company, id);
      if (!profile || profile->jinjerId.empty()) continue;
      text::CsvRecord row(width);
      row[t.id_column] = profile->jinjerId;
      if (t.name_column) row[*t.name_column] = person.staff.name;
      t.rows.push_back(std::move(row));
    }
  }

  std::unordered_map<std::int64_t, const Person*> people;
  // If two people share a staff id, `try_emplace` keeps the first.
  for (const auto& person : company.people) people.try_emplace(person.staff.id, &person);

  const std::uint32_t length = model::days_in_month(year, month);
  // The widest column this loop writes, plus one. `day_columns` is never empty, because the header
  // search needs a column for every day of the month.
  const std::size_t reach = std::max(t.id_column, *std::max_element(t.day_columns.begin(), t.day_columns.end())) + 1;
  std::set<std::int64_t> matched;
  for (std::size_t r = first_row; r < t.rows.size(); ++r) {
    auto& row = t.rows[r];
    if (row.size() <= t.id_column) continue;
    std::string id_text = text::trim_white_space(row[t.id_column]);
    if (id_text.empty()) continue;
    auto found = id_map.find(id_text);
    // Rows whose id matches no person stay exactly as they were in the template.
    if (found == id_map.end()) continue;
    const std::int64_t person_id = found->second;
    // The duplicate check comes before the membership filter, so even a row that is then left
    // untouched counts as matched.
    if (!matched.insert(person_id).second) return std::unexpected(std::string(kIdTwice));
    const Person* person = people.at(person_id);
    // People who are neither members nor workers of this store keep their template row unchanged.
    if (!is_member(*person, storeId) && !workers.contains(person_id)) continue;
    if (row.size() < reach) row.resize(reach);
    for (std::uint32_t day = 1; day <= length; ++day) {
      std::string date = prefix + two_digits(day);
      auto duties = by_day.find({person_id, date});
      std::vector<const Duty*> here;
      if (duties != by_day.end()) {
        for (const Duty* d : duties->second) {
          if (d->storeId == storeId) here.push_back(d);
        }
      }
      std::string cell;
      if (here.size() >= 2) return std::unexpected(date + std::string(kTwoDuties));
      if (here.size() == 1) {
        const Duty& d = *here.front();
        // Any time past 1440 minutes (24:00) is refused rather than written.
        if (d.toMin > 1440 || d.breakStartMin + d.breakMin > 1440) return std::unexpected(d.date + std::string(kNightWork));
        cell = duty_cell(d);
      } else if (duties == by_day.end()) {
        cell = "休み";
      }
      // Every day cell of a filled row is overwritten, so the template's values in those cells are
      // replaced.
      row[t.day_columns[day - 1]] = std::move(cell);
    }
  }

  // Both sets are sorted, so `std::includes` checks that every worker found a row.
  if (!std::includes(matched.begin(), matched.end(), workers.begin(), workers.end())) {
    return std::unexpected(std::string(kWorkerMissing));
  }
  // Only rows below the header count toward the limit.
  if (t.rows.size() - first_row > kMaxRows) return std::unexpected(std::string(kTooManyRows));

  // Every row is the template's own or made as wide as its header, so a row the writer refuses
  // (one wider or narrower than the first) is the template's fault: jinjer makes no such file.
  text::CsvWriter writer;
  for (const auto& row : t.rows) {
    if (!writer.write_record(row)) return std::unexpected(std::string(kNotJinjerTemplate));
  }
  auto csv = std::move(writer).finish();
  if (!csv) return std::unexpected(std::string(kNotJinjerTemplate));
  auto bytes = text::encode_shift_jis(*csv);
  if (!bytes) return std::unexpected(std::string(kNotShiftJis));
  return std::move(*bytes);
}

}  // namespace harvo::company
