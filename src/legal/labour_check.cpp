/*
 * Compares one month of worked time with the labour-law settings and returns findings, per-person
 * month rows and average details. check_labor_law first totals every loaded entry per person and
 * month and indexes the other months' totals. It then runs check_days over the report month's rows
 * and check_weeks over the whole loaded span. After that come the per-person month, agreement-year
 * and average checks. Minor findings rest on reading each birthday through birthday_parts and
 * minor_on. A final stable sort with legal_finding_less orders the findings.
 */
#include "legal/labour_check.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "legal/saturating.hpp"
#include "model/calendar.hpp"

namespace harvo::legal {

namespace {

// Oldest age taken as real; a birthday that makes someone older is a typing slip, not a minor.
constexpr std::int64_t kAgeCeiling = 130;

// Accepts an optional leading plus and then only digits to the end. An empty part, any other
// character or a value beyond the uint32 range gives nothing.
std::optional<std::uint32_t> read_unsigned(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  if (ec != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return v;
}

// Year, month and day of a birthday text: the parts between "-" that read as unsigned numbers,
// and only when exactly three do.
std::optional<std::array<std::uint32_t, 3>> birthday_parts(std::string_view text) {
  // Parts that do not read are skipped rather than rejecting the text, so an empty part between
  // two dashes simply does not count.
  std::vector<std::uint32_t> parts;
  while (true) {
    const auto dash = text.find('-');
    if (auto v = read_unsigned(text.substr(0, dash))) parts.push_back(*v);
    if (dash == std::string_view::npos) break;
    text.remove_prefix(dash + 1);
  }
  if (parts.size() != 3) return std::nullopt;
  return std::array<std::uint32_t, 3>{parts[0], parts[1], parts[2]};
}

struct Minor {
  std::int64_t age = 0;
};

// The person's age on the day when they are a minor then.
std::optional<Minor> minor_on(const model::Staff* person, std::int32_t year, std::uint32_t month, std::uint32_t day,
                              const model::LegalSettings& s) {
  if (!person || !person->birthday) return std::nullopt;
  auto b = birthday_parts(*person->birthday);
  if (!b) return std::nullopt;
  std::int64_t age = static_cast<std::int64_t>(year) - static_cast<std::int64_t>((*b)[0]);
  // The age is one year less while the day's month and day come before the birthday's, for example
  // when born on month 5 day 20 and checked on month 5 day 19.
  if (std::pair(month, day) < std::pair((*b)[1], (*b)[2])) --age;
  // A negative age (born after the day), reaching the ceiling or reaching minorAge all mean the
  // person is not a minor.
  if (age < 0 || age >= kAgeCeiling || age >= s.minorAge) return std::nullopt;
  return Minor{age};
}

// Linear search: the first staff entry with the id wins. An unknown id gives null, which minor_on
// treats as not a minor.
const model::Staff* person_of(const std::vector<model::Staff>& staff, std::int64_t id) {
  for (const model::Staff& p : staff) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

model::Finding finding(std::string_view severity, std::string_view kind, std::int64_t staff, std::int64_t count,
                       std::optional<std::int64_t> count2) {
  model::Finding f = model::new_finding(std::string(severity), std::string(kind));
  f.staffId = staff;
  f.count = count;
  f.count2 = count2;
  return f;
}

// True from 90% of the limit up to but not including the limit; for limit 2700 that is 2430
// through 2699. Every caller tests the over case first.
bool near_limit(std::int64_t value, std::int64_t limit) {
  return 0.9 * static_cast<double>(limit) <= static_cast<double>(value) && value < limit;
}

// Any other severity, such as watch, ranks after over and check.
int severity_rank(const std::string& s) {
  if (s == "over") return 0;
  if (s == "check") return 1;
  return 2;
}

using MonthKey = std::tuple<std::int64_t, std::int32_t, std::uint32_t>;

// Only the report month's rows are checked day by day; the other loaded months feed the weekly,
// yearly and average totals.
void check_days(const LegalCheckInput& in, const model::LegalSettings& s, std::vector<model::Finding>& out) {
  for (const LegalDayEntry& e : legal_day_entries(in.rows, s)) {
    if (e.workMin <= 0) continue;
    std::optional<std::uint64_t> day_index;
    // A zero-based day of the month for the finding; a day number below 1 leaves it unset.
    if (e.day >= 1) day_index = static_cast<std::uint64_t>(e.day) - 1;
    auto dated = [&](model::Finding f) { return model::finding_at_date(std::move(f), e.date, day_index); };
    if (!s.flexWork && e.workMin > s.dailyLimitMin && !e.legalHoliday) {
      out.push_back(dated(finding("over", "legal_daily_over", e.staffId, e.workMin, s.dailyLimitMin)));
    }
    std::int64_t need = 0;
    // The higher threshold is tested first, so a long day needs the larger break. Both thresholds
    // must be exceeded strictly, so a day of exactly breakTh2Min minutes falls back to the first
    // requirement.
    if (e.workMin > s.breakTh2Min) {
      need = s.breakNeed2Min;
    } else if (e.workMin > s.breakTh1Min) {
      need = s.breakNeed1Min;
    }
    if (need > 0 && e.breakMin < need) {
      out.push_back(dated(finding("over", "legal_break_short", e.staffId, e.breakMin, need)));
    }
    auto minor = minor_on(person_of(in.staff, e.staffId), e.year, e.month, e.day, s);
    // Minor checks run after the adult checks. The minor daily check uses dailyLimitMin even with
    // flexible work or on a legal holiday.
    if (!minor) continue;
    if (e.nightMin > 0) out.push_back(dated(finding("check", "legal_minor_night", e.staffId, minor->age, s.minorAge)));
    if (e.workMin > s.dailyLimitMin) {
      out.push_back(dated(finding("check", "legal_minor_daily_over", e.staffId, minor->age, s.minorAge)));
    }
    if (e.legalHoliday) {
      out.push_back(dated(finding("check", "legal_minor_holiday_work", e.staffId, minor->age, s.minorAge)));
    }
  }
}

void check_weeks(const LegalCheckInput& in, const model::LegalSettings& s, std::vector<model::Finding>& out) {
  for (const WeekTotal& w : weekly_work_totals(in.entries, s, in.periodStart, in.periodEnd)) {
    // A week counts only when all seven of its days lie inside the loaded span and at least one of
    // its dates falls in the report month.
    if (w.daysInPeriod != 7) continue;
    bool touches_month = false;
    std::optional<model::Date> first;
    for (const std::string& text : w.dates) {
      auto d = model::parse_date_text(text);
      if (!d) continue;
      if (!first) first = d;
      if (d->year == in.year && d->month == in.month) touches_month = true;
    }
    if (!touches_month || !first) continue;
    std::optional<std::uint64_t> first_day;
    // The day index is set only when the week starts inside the report month. A week begun in the
    // previous month is dated by its first date text with no index.
    if (first->year == in.year && first->month == in.month && first->day >= 1) first_day = static_cast<std::uint64_t>(first->day) - 1;
    auto dated = [&](model::Finding f) { return model::finding_at_date(std::move(f), w.dates[0], first_day); };

    if (!s.flexWork && w.weeklyExcessMin > 0) {
      out.push_back(dated(finding("over", "legal_weekly_over", w.staffId, w.weekMin, s.weeklyLimitMin)));
    }
    // Rest days are the week's days without work. For example, 6 worked days leave 1 rest day,
    // which is short when holidayPerWeek is 2.
    const std::int64_t rest_days = 7 - w.workedDays;
    if (rest_days < s.holidayPerWeek) {
      out.push_back(dated(finding("over", "legal_no_holiday", w.staffId, rest_days, s.holidayPerWeek)));
    }
    if (!s.flexWork && w.weeklyExcessMin > 0) {
      // The age is taken on the week's first date.
      if (auto minor = minor_on(person_of(in.staff, w.staffId), first->year, first->month, first->day, s)) {
        out.push_back(dated(finding("check", "legal_minor_weekly_over", w.staffId, minor->age, s.minorAge)));
      }
    }
  }
}

struct Averages {
  std::vector<AverageDetail> details;
  std::optional<AverageDetail> worst;
};

Averages averages_of(std::int64_t staff_id, std::int64_t report_sum, const LegalCheckInput& in,
                     const std::map<MonthKey, const MonthTotal*>& other, const model::LegalSettings& s) {
  Averages a;
  // There is nothing to average when the setting asks for fewer than two months or no other month
  // was loaded.
  if (s.totalAvgMonths < 2 || in.otherMonths.empty()) return a;
  std::int64_t sum = report_sum;
  std::vector<std::string> span{model::format_month_label(in.year, in.month)};
  model::YearMonth ym{in.year, in.month};
  // However many months the setting asks for, the walk ends at the first month the report lacks.
  for (std::int64_t size = 2; static_cast<std::uint64_t>(size) <= s.totalAvgMonths; ++size) {
    ym = model::previous_month(ym.year, ym.month);
    auto it = other.find({staff_id, ym.year, ym.month});
    if (it == other.end()) break;  // every longer window needs this month too
    sum = sat_add(sum, sat_add(it->second->overtimeMin, it->second->holidayWorkMin));
    span.push_back(model::format_month_label(ym.year, ym.month));
    // Integer division truncates toward zero, so a negative sum with a remainder is lowered by
    // one. For example, -7 over 2 gives -4, not -3.
    std::int64_t avg = sum / size;
    if (sum % size != 0 && sum < 0) --avg;  // rounded down, also below zero
    AverageDetail d{staff_id, size, avg, span};
    // The strict comparison keeps the shortest window among equal averages. Each detail carries
    // the span built so far, report month first.
    if (!a.worst || avg > a.worst->avgMin) a.worst = d;
    a.details.push_back(std::move(d));
  }
  return a;
}

}  // namespace

std::int64_t agreement_year_index(std::int32_t year, std::uint32_t month, std::uint32_t start_month) {
  const std::int64_t n = 12 * static_cast<std::int64_t>(year) + static_cast<std::int64_t>(month) -
                         static_cast<std::int64_t>(start_month);
  // Floor division by 12 of the months since the start month. Month 3 with start month 4 gives n =
  // 12 × year - 1, which is the previous year's index. The negative branch also rounds down, so n
  // = -1 gives -1.
  return n >= 0 ? n / 12 : -((-n + 11) / 12);
}

std::int64_t average_look_back(const model::LegalSettings& settings) {
  // The setting is clamped to 1..12 months, so the look-back is 0..11; a setting of 0 behaves like
  // 1.
  const std::uint64_t months = std::clamp<std::uint64_t>(settings.totalAvgMonths, 1, kLongestLookBack + 1);
  return static_cast<std::int64_t>(months) - 1;
}

std::int64_t months_into_agreement_year(std::uint32_t month, std::uint32_t start_month) {
  const std::int64_t since_start = static_cast<std::int64_t>(month) - static_cast<std::int64_t>(start_month);
  // Adding 12 before the second modulo keeps the result in 0..11 when the month comes before
  // start_month. For example, month 3 with start month 4 gives 11.
  return (since_start % 12 + 12) % 12;
}

std::int32_t months_to_look_back(std::uint32_t month, const model::LegalSettings& settings) {
  const std::int64_t since_start = months_into_agreement_year(month, settings.otYearStartMonth);
  // Takes the larger of the agreement-year need and the averaging need, then caps it at
  // kLongestLookBack.
  return static_cast<std::int32_t>(std::min(std::max(since_start, average_look_back(settings)), kLongestLookBack));
}

LegalReport check_labor_law(const LegalCheckInput& in, const model::LegalSettings& s) {
  LegalReport report;
  report.flexSkipped = s.flexWork;
  report.no36 = !s.has36;

  std::map<MonthKey, MonthTotal> months;
  for (MonthTotal& m : monthly_work_totals(in.entries, s, in.periodStart, in.periodEnd)) {
    // try_emplace keeps the first total when the same person and month appear twice.
    months.try_emplace({m.staffId, m.year, m.month}, std::move(m));
  }
  std::map<MonthKey, const MonthTotal*> other;
  std::map<std::int64_t, std::vector<const MonthTotal*>> other_by_person;
  for (const MonthTotal& m : in.otherMonths) {
    other.try_emplace({m.staffId, m.year, m.month}, &m);
    other_by_person[m.staffId].push_back(&m);
  }

  std::vector<model::Finding> found;
  check_days(in, s, found);
  check_weeks(in, s, found);

  const std::int64_t month_limit = s.otMonthLimitMin;
  const std::int64_t year_limit = s.specialClause ? s.otYearSpecialMin : s.otYearLimitMin;
  const std::int64_t report_year = agreement_year_index(in.year, in.month, s.otYearStartMonth);
  const std::int64_t report_stamp = 12 * static_cast<std::int64_t>(in.year) + in.month;
  for (const model::Staff& person : in.staff) {
    const std::int64_t id = person.id;
    MonthTotal t;
    // A person with no entries in the report month keeps a zeroed total and still gets a row.
    if (auto it = months.find({id, in.year, in.month}); it != months.end()) t = it->second;
    const std::int64_t o = t.overtimeMin;
    const std::int64_t h = t.holidayWorkMin;
    const std::int64_t oh = sat_add(o, h);

    // Without an agreement, any overtime is over and no limit is given; the month-limit checks
    // only run when an agreement exists.
    if (!s.has36) {
      if (o >= 1) found.push_back(finding("over", "legal_no_36", id, o, std::nullopt));
    } else if (o > month_limit) {
      found.push_back(finding("over", "legal_ot_month_over", id, o, month_limit));
    } else if (month_limit > 0 && near_limit(o, month_limit)) {
      found.push_back(finding("watch", "legal_ot_month_near", id, o, month_limit));
    }
    if (o > s.otOverThresholdMin) found.push_back(finding("watch", "legal_ot_month_60", id, o, s.otOverThresholdMin));
    // Overtime plus holiday work is already over when it equals the limit, whereas the overtime
    // checks must exceed theirs.
    if (oh >= s.totalMonthLimitMin) {
      found.push_back(finding("over", "legal_total_month_over", id, oh, s.totalMonthLimitMin));
    } else if (s.totalMonthLimitMin >= 1 && near_limit(oh, s.totalMonthLimitMin)) {
      found.push_back(finding("watch", "legal_total_month_near", id, oh, s.totalMonthLimitMin));
    }

    std::int64_t year_overtime = o;
    std::int64_t over_count = o > month_limit ? 1 : 0;
    if (auto it = other_by_person.find(id); it != other_by_person.end()) {
      for (const MonthTotal* m : it->second) {
        const std::int64_t stamp = 12 * static_cast<std::int64_t>(m->year) + m->month;
        // Only months up to the report month in the same agreement year are added, which leaves
        // out the loaded month after it. over_count counts the report month and those earlier
        // months that exceed month_limit.
        if (stamp > report_stamp || agreement_year_index(m->year, m->month, s.otYearStartMonth) != report_year) continue;
        year_overtime = sat_add(year_overtime, m->overtimeMin);
        if (m->overtimeMin > month_limit) ++over_count;
      }
    }
    if (s.has36) {
      if (year_overtime > year_limit) {
        found.push_back(finding("over", "legal_ot_year_over", id, year_overtime, year_limit));
      } else if (year_limit > 0 && near_limit(year_overtime, year_limit)) {
        found.push_back(finding("watch", "legal_ot_year_near", id, year_overtime, year_limit));
      }
      if (s.specialClause) {
        if (over_count > s.otMonthOverCount) {
          found.push_back(finding("over", "legal_ot_over_count", id, over_count, s.otMonthOverCount));
        } else if (over_count == s.otMonthOverCount) {
          found.push_back(finding("watch", "legal_ot_over_count_near", id, s.otMonthOverCount, s.otMonthOverCount));
        }
      }
    }

    // Only the worst window is judged, and its month labels go with the finding; every window's
    // detail still goes into the report.
    Averages avg = averages_of(id, oh, in, other, s);
    if (avg.worst) {
      const std::int64_t limit = s.totalAvgLimitMin;
      const std::int64_t value = avg.worst->avgMin;
      std::optional<model::Finding> f;
      if (value > limit) {
        f = finding("over", "legal_avg_over", id, value, limit);
      } else if (limit > 0 && near_limit(value, limit)) {
        f = finding("watch", "legal_avg_near", id, value, limit);
      }
      if (f) {
        f->months = avg.worst->months;
        found.push_back(std::move(*f));
      }
    }
    for (AverageDetail& d : avg.details) report.avgDetail.push_back(std::move(d));

    // The row's fields in order: id, overtime, holiday work, their sum, the month total's totalMin
    // as work minutes, days, year overtime and over count.
    report.month.push_back({id, o, h, oh, t.totalMin, t.days, year_overtime, over_count});
  }

  // The stable sort keeps equal findings in the order they were produced: day findings, then week
  // findings, then the per-person checks in staff order.
  std::stable_sort(found.begin(), found.end(), legal_finding_less);
  report.findings = std::move(found);
  return report;
}

bool legal_finding_less(const model::Finding& a, const model::Finding& b) {
  const int ra = severity_rank(a.severity);
  const int rb = severity_rank(b.severity);
  if (ra != rb) return ra < rb;
  // A finding with no person sorts as person 0.
  const std::int64_t sa = a.staffId.value_or(0);
  const std::int64_t sb = b.staffId.value_or(0);
  if (sa != sb) return sa < sb;
  static const std::string undated;
  const std::string& da = a.date ? *a.date : undated;
  const std::string& db = b.date ? *b.date : undated;
  return da < db;
}

}  // namespace harvo::legal
