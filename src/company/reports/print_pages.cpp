/*
 * Builds one month's print pages from a loaded company document. company_print_pages checks the
 * month and the request, then hands the store kinds to StorePrint and the person kind to
 * person_pages. StorePrint draws each half month in turn. For each store block it draws a day
 * header, rows for each listed person and a coverage row. It breaks the page whenever a row would
 * pass kBottom. Both paths collect pages in Pages, which numbers each page as it is finished.
 */
#include "company/reports/print_pages.hpp"

#include <algorithm>
#include <mutex>

#include "company/commands/operation.hpp"
#include "company/planner/shortfall.hpp"
#include "company/planner/store_plans.hpp"
#include "company/reports/output_document.hpp"
#include "company/reports/print_page.hpp"
#include "company/storage/decimal.hpp"
#include "model/calendar.hpp"
#include "model/time_checks.hpp"
#include "output/clock_text.hpp"
#include "output/weekday_letter.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

constexpr std::string_view kUnknownKind = "印刷する表の種類を選んでください";
constexpr std::string_view kChooseStores = "印刷する店舗を選んでください";
constexpr std::string_view kChoosePerson = "印刷する職員を選んでください";
constexpr std::string_view kNoPerson = "職員を選んでください";

constexpr double kBottom = 720;
constexpr double kStoreTop = 90;
constexpr double kGridLeft = 180;
constexpr double kGridWidth = 913;
constexpr const char* kBand = "#e8edf1";
constexpr const char* kShade = "#f3f5f7";
constexpr const char* kShort = "#ffe9e6";
constexpr const char* kCell = "white";

std::string day_text(const std::string& prefix, std::uint32_t day) {
  // Days below 10 get a leading zero so the text can be compared with the duty dates that share
  // the prefix.
  return prefix + (day < 10 ? "0" : "") + std::to_string(day);
}

std::string weekday_letter(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  return output::weekday_letter(model::weekday_of_date({year, month, day}) % 7);
}

std::string hours_minutes(std::int64_t minutes) {
  return std::to_string(minutes / 60) + "時間" + std::to_string(minutes % 60) + "分";
}

// The first `n` characters of a text.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t k = 0; k < n && end < text.size(); ++k) text::next_code_point(text, end);
  return std::string(text.substr(0, end));
}

// The pages made so far and the one being drawn.
struct Pages {
  std::vector<std::string> done;
  std::string page;

  void finish() {
    // Page numbers continue from the pages already done, so they run on across both halves of the
    // month.
    finish_page(page, done.size() + 1);
    done.push_back(std::move(page));
    // The string is cleared because a moved-from string has no guaranteed value.
    page.clear();
  }
};

struct StorePrint {
  const Company& company;
  const StorePlans& plans;
  std::int32_t year;
  std::uint32_t month;
  bool per_store;  // kind "store": every store block after the first of a half on a new page
  std::string prefix;
  Pages pages;
  // The half being drawn.
  std::uint32_t from = 1;
  std::uint32_t to = 15;
  // Set by run for each half to kGridWidth divided by the number of days in the half.
  double w = 0;
  std::string title;
  double y = kStoreTop;

  // Example: the first half's 15 days give w = 913 / 15 ≈ 60.9, so day 3 (i = 2) starts at about
  // 301.7.
  double column_x(std::uint32_t i) const { return static_cast<double>(i) * w + kGridLeft; }

  void new_page(std::string_view subtitle) {
    pages.finish();
    pages.page = svg_page(title, subtitle);
    y = kStoreTop;
  }

  void block_header(double top, const std::string& name) {
    std::string& p = pages.page;
    svg_rect(p, 30, top, 1063, 27, kBand);
    // Names longer than 70 characters are drawn smaller, and either size is still cut at the page
    // edge.
    const int size = text::code_point_count(name) <= 70 ? 14 : 11;
    svg_text(p, 38, top + 19, size, fit_to_page(name, 38, size), true);
    // The header is a 27-unit name band over a 28-unit day row, 55 units in all; callers move y by
    // the same amount.
    svg_rect(p, 30, top + 27, 150, 28, kShade);
    svg_text(p, 38, top + 46, 12, "職員", true);
    for (std::uint32_t d = from; d <= to; ++d) {
      std::uint32_t i = d - from;
      svg_rect(p, column_x(i), top + 27, w, 28, kShade);
      svg_text(p, column_x(i) + 5, top + 46, 12, std::to_string(d) + weekday_letter(year, month, d), true);
    }
  }

  // A page break inside a store block repeats the block's header.
  void continue_block(std::string_view subtitle, const std::string& name) {
    new_page(subtitle);
    block_header(kStoreTop, name);
    // 145 is kStoreTop plus the 55-unit header.
    y = 145;
  }

  void person_rows(const Person& person, const Branch& store) {
    std::vector<std::vector<const Duty*>> cells;
    // most starts at 1 so a person with no duty in the half still gets one row.
    std::size_t most = 1;
    for (std::uint32_t d = from; d <= to; ++d) {
      std::string date = day_text(prefix, d);
      std::vector<const Duty*> cell;
      for (const auto& duty : company.duties) {
        if (duty.personId == person.staff.id && duty.storeId == store.id && duty.date == date) cell.push_back(&duty);
      }
      std::stable_sort(cell.begin(), cell.end(), [](const Duty* a, const Duty* b) { return a->fromMin < b->fromMin; });
      most = std::max(most, cell.size());
      cells.push_back(std::move(cell));
    }
    // Only the lines one page can hold are drawn, but n counts all of them, so the row height
    // allows for the whole name.
    const std::vector<std::string> name_lines = wrap_text(person.staff.name, 10, lines_per_page(16));
    const double n = static_cast<double>(wrapped_line_count(person.staff.name, 10));
    // A cell shows at most 10 duties per row; each further 10 go into a continuation row tagged
    // 勤務の続き.
    for (std::size_t o = 0; o < most; o += 10) {
      // A first row is also tagged, as 応援, when the person's home store is another store.
      const bool tagged = o > 0 || person.homeStoreId != store.id;
      const double base = tagged ? 25 : 10;
      // Example: one duty a day and a one-line name give max(10 + 16, 43 + 8) = 51; a 40-character
      // name (4 lines) tagged 応援 gives max(25 + 64, 51) = 89.
      const double h = std::max(base + n * 16, 43.0 * static_cast<double>(std::min<std::size_t>(most - o, 10)) + 8);
      if (y + h > kBottom) continue_block("同じ店舗のシフト表（続き）", store.name);
      std::string& p = pages.page;
      svg_rect(p, 30, y, 150, h, kCell);
      for (std::size_t j = 0; j < name_lines.size(); ++j) {
        svg_text(p, 38, static_cast<double>(j) * 16 + (y + 18), 13, name_lines[j], true);
      }
      if (tagged) svg_text(p, 38, n * 16 + (y + 18), 11, o > 0 ? "勤務の続き" : "応援", false);
      for (std::uint32_t i = 0; i < cells.size(); ++i) {
        const double x = column_x(i);
        svg_rect(p, x, y, w, h, kCell);
        const auto& cell = cells[i];
        // The dash for an empty day is drawn only in the first row of the set.
        if (cell.empty() && o == 0) svg_text(p, w * 0.5 + x - 4, y + 24, 12, "—", false);
        for (std::size_t k = o; k < std::min(cell.size(), o + 10); ++k) {
          const Duty& duty = *cell[k];
          // Each duty takes 43 units: label, start and end, 13 apart.
          const double line = static_cast<double>(k - o) * 43 + (y + 15);
          std::string label =
              text::code_point_count(duty.label) >= 6 ? first_chars(duty.label, 4) + "…" : duty.label;
          svg_text(p, x + 3, line, 11, label, true);
          svg_text(p, x + 3, line + 13, 11, output::format_clock_minutes(duty.fromMin) + "〜", false);
          svg_text(p, x + 3, line + 26, 11, output::format_clock_minutes(duty.toMin), false);
        }
      }
      y = y + h;
    }
  }

  void coverage_row(const Branch& store) {
    if (y + 29 > kBottom) continue_block("配置状況（続き）", store.name);
    std::string& p = pages.page;
    svg_rect(p, 30, y, 150, 29, kShade);
    svg_text(p, 38, y + 20, 12, "配置状況", true);
    auto plan = plans.find(store.id);
    for (std::uint32_t d = from; d <= to; ++d) {
      const double x = column_x(d - from);
      std::int64_t missing = 0;
      bool open = false;
      // A store without a plan, or a day past the plan's days, is drawn as closed with no
      // shortage.
      if (plan != plans.end() && d - 1 < plan->second.days.size()) {
        missing = store_day_shortages(company, plan->second, store.id, d - 1).missing;
        open = plan->second.days[d - 1].open;
      }
      // Only an open day with a missing count above zero is shaded as short, and its text is drawn
      // bold.
      svg_rect(p, x, y, w, 29, open && missing > 0 ? kShort : kShade);
      svg_text(p, x + 5, y + 20, 11, !open ? "休業" : missing > 0 ? "不足" : "充足", missing > 0);
    }
    // y moves 45 past the 29-unit row, leaving a 16-unit gap before the next store block.
    y = y + 45;
  }

  void store_block(const Branch& store) {
    // A block starts a new page when less than 130 units remain, or, in the per-store kind,
    // whenever the page already holds something below its top.
    if (y + 130 > kBottom || (per_store && y > kStoreTop)) new_page("シフト表（続き）");
    block_header(y, store.name);
    y = y + 55;
    for (const auto& person : company.people) {
      const std::int64_t id = person.staff.id;
      bool works = std::any_of(company.duties.begin(), company.duties.end(), [&](const Duty& d) {
        return d.personId == id && d.storeId == store.id && d.date.starts_with(prefix);
      });
      bool active_member = person.staff.status == "active" &&
                           std::any_of(person.memberships.begin(), person.memberships.end(),
                                       [&](const Membership& m) { return m.storeId == store.id; });
      // A person is listed when they have a duty in this store this month, or are an active member
      // of it.
      if (works || active_member) person_rows(person, store);
    }
    coverage_row(store);
  }

  std::vector<std::string> run(const std::vector<const Branch*>& stores) {
    const std::uint32_t last = model::days_in_month(year, month);
    // The month is printed as two halves, days 1–15 and 16 to the last day, each starting on its
    // own page.
    for (auto [a, b] : {std::pair<std::uint32_t, std::uint32_t>{1, 15}, {16, last}}) {
      from = a;
      to = b;
      w = kGridWidth / static_cast<double>(to - from + 1);
      title = std::to_string(year) + "年" + std::to_string(month) + "月 シフト表（" + std::to_string(from) + "〜" +
              std::to_string(to) + "日）";
      // The first page of a half is opened directly rather than by new_page, because new_page
      // would first finish a page.
      pages.page = svg_page(title, "日付をそろえて表示 ／ 同日の掛け持ちは時刻順 ／ 所属店以外は「応援」");
      y = kStoreTop;
      for (const Branch* store : stores) store_block(*store);
      // Finishing here closes the half's last page, so every page in done is complete.
      pages.finish();
    }
    return std::move(pages.done);
  }
};

struct Column {
  double from;
  double to;
  std::size_t wrap;
  const char* heading;
};

constexpr Column kPersonColumns[] = {
    {30, 138, 16, "日付"}, {138, 460, 21, "勤務先"}, {460, 620, 10, "勤務"},
    {620, 826, 16, "時間"}, {826, 950, 16, "休憩"},  {950, 1093, 16, "実働"},
};

std::string person_page_start(const std::string& title, const std::string& totals) {
  std::string page = svg_page(title, totals);
  for (const auto& c : kPersonColumns) {
    svg_rect(page, c.from, 95, c.to - c.from, 30, kBand);
    svg_text(page, c.from + 8, 116, 14, c.heading, true);
  }
  return page;
}

std::uint32_t day_of_date(std::string_view date) {
  // The day is read from the date text after its eighth character; unreadable or short text gives
  // day 1.
  auto day = parse_decimal<std::uint32_t>(date.size() > 8 ? date.substr(8) : std::string_view{});
  return day ? *day : 1;
}

std::vector<std::string> person_pages(const Company& company, const Person& person, std::int32_t year,
                                      std::uint32_t month) {
  const std::string prefix = month_prefix(year, month);
  std::vector<const Duty*> duties;
  for (const auto& d : company.duties) {
    if (d.personId == person.staff.id && d.date.starts_with(prefix)) duties.push_back(&d);
  }
  // Duties are ordered by date text, then by start; the stable sort keeps equal ones in document
  // order.
  std::stable_sort(duties.begin(), duties.end(), [](const Duty* a, const Duty* b) {
    if (a->date != b->date) return a->date < b->date;
    return a->fromMin < b->fromMin;
  });
  std::int64_t total = 0;
  std::int64_t early = 0;
  for (const Duty* d : duties) {
    // total sums the worked minutes, the span less the break, over all stores.
    total += d->toMin - d->fromMin - d->breakMin;
    if (d->early) ++early;
  }
  // A title of more than the page's width is drawn at the smallest title size; the name gives way
  // there, never the rest of the title.
  const std::string title = fit_to_page(
      person.staff.name, 30, 9, " さんの勤務予定 ／ " + std::to_string(year) + "年" + std::to_string(month) + "月");
  const std::string totals =
      "全店舗合計 " + hours_minutes(total) + " ／ 早出" + std::to_string(early) + "回 ／ 1か月の集計";

  Pages pages;
  pages.page = person_page_start(title, totals);
  // A month with no duty still yields one page carrying this note.
  if (duties.empty()) svg_text(pages.page, 38, 154, 15, "この期間の勤務は登録されていません", false);
  double y = 125;
  for (const Duty* d : duties) {
    const std::uint32_t day = day_of_date(d->date);
    // A duty whose store id matches no store shows this fallback name.
    std::string store_name = "未登録の店舗";
    for (const auto& b : company.stores) {
      if (b.id == d->storeId) {
        store_name = b.name;
        break;
      }
    }
    const std::string texts[] = {
        std::to_string(day) + "日（" + weekday_letter(year, month, day) + "）",
        store_name,
        d->label,
        output::format_clock_minutes(d->fromMin) + "〜" + output::format_clock_minutes(d->toMin),
        std::to_string(d->breakMin) + "分",
        hours_minutes(d->toMin - d->fromMin - d->breakMin),
    };
    std::vector<std::vector<std::string>> lines;
    std::size_t most = 0;
    for (std::size_t c = 0; c < 6; ++c) {
      // Drawn lines stop at what one page holds, 45 at an 18-unit pitch, while most counts every
      // line.
      lines.push_back(wrap_text(texts[c], kPersonColumns[c].wrap, lines_per_page(18)));
      most = std::max(most, wrapped_line_count(texts[c], kPersonColumns[c].wrap));
    }
    // Example: one line per text gives max(18 + 12, 35) = 35; a store name in three lines gives
    // 66.
    const double g = std::max(static_cast<double>(most) * 18 + 12, 35.0);
    if (y + g > kBottom) {
      pages.finish();
      pages.page = person_page_start(title, totals);
      y = 125;
    }
    for (std::size_t c = 0; c < 6; ++c) {
      const Column& col = kPersonColumns[c];
      svg_rect(pages.page, col.from, y, col.to - col.from, g, kCell);
      for (std::size_t j = 0; j < lines[c].size(); ++j) {
        svg_text(pages.page, col.from + 7, static_cast<double>(j) * 18 + (y + 23), 14, lines[c][j], false);
      }
    }
    y = y + g;
  }
  pages.finish();
  return std::move(pages.done);
}

}  // namespace

Outcome<std::vector<std::string>> company_print_pages(const Company& company, std::int32_t year,
                                                                         std::uint32_t month, std::string_view kind,
                                                                         const std::vector<std::int64_t>& storeIds,
                                                                         std::optional<std::int64_t> personId) {
  // The month is checked before the kind, so a bad month is reported whatever kind is asked for.
  if (auto ok = model::month_guard(year, month); !ok) return std::unexpected(ok.error());
  if (kind == "store" || kind == "overview") {
    if (storeIds.empty()) return std::unexpected(std::string(kChooseStores));
    std::vector<const Branch*> stores;
    // Stores are printed in the order of the given ids. One id that matches no store refuses the
    // whole request, and a repeated id prints its store twice.
    for (std::int64_t id : storeIds) {
      auto found = std::find_if(company.stores.begin(), company.stores.end(), [&](const Branch& b) { return b.id == id; });
      if (found == company.stores.end()) return std::unexpected(std::string(kChooseStores));
      stores.push_back(&*found);
    }
    auto plans = build_store_plan_inputs(company, year, month);
    if (!plans) return std::unexpected(plans.error());
    StorePrint print{company, *plans, year, month, kind == "store", month_prefix(year, month), {}};
    return print.run(stores);
  }
  if (kind == "person") {
    // The person kind needs a person id, and that id must match a person in the document.
    if (!personId) return std::unexpected(std::string(kChoosePerson));
    auto found = std::find_if(company.people.begin(), company.people.end(),
                              [&](const Person& p) { return p.staff.id == *personId; });
    if (found == company.people.end()) return std::unexpected(std::string(kNoPerson));
    return person_pages(company, *found, year, month);
  }
  return std::unexpected(std::string(kUnknownKind));
}

Outcome<std::vector<std::string>> company_print(startup::Db& db, std::int32_t year,
                                                                   std::uint32_t month, std::string_view kind,
                                                                   const std::vector<std::int64_t>& storeIds,
                                                                   std::optional<std::int64_t> personId) {
  std::lock_guard lock(db.mutex);
  auto company = load_output_document(db.conn);
  if (!company) return std::unexpected(company.error());
  return company_print_pages(*company, year, month, kind, storeIds, personId);
}

}  // namespace harvo::company
