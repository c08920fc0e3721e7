// The documents of a file someone chose (the company document with the stores in it, a store's
// scheduling rules) are held to what a document of their length can need and to the time limit,
// by the check and the restore alike.
#include <gtest/gtest.h>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/store_commands_fixture.hpp"
#include "company/storage/backup_counts.hpp"
#include "company/storage/company_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "db/backups.hpp"
#include "db/child_process.hpp"
#include "db/open_store.hpp"
#include "model/calendar.hpp"

namespace harvo::company {
namespace {

namespace fs = std::filesystem;

// A store file holding `body` as its company document.
fs::path company_file(const fs::path& path, const std::string& body) {
  auto conn = db::open_and_migrate(path);
  EXPECT_TRUE(conn);
  Company c = testing::small_company();
  EXPECT_TRUE(save_company_state(*conn, c, 0, kCompanyStartLabel));
  EXPECT_TRUE(conn->execute("UPDATE company_state SET body=?1", body));
  EXPECT_TRUE(conn->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  return path;
}

std::string path_arg(const fs::path& file) {
  return "{\"path\":" + testing::StartedProgram::quoted(file.string()) + "}";
}

// A company of one store whose duties fill a document of about `bytes`, as the commands save it.
Company company_of_duties(std::size_t bytes) {
  Company c = testing::small_company();
  const Duty first = c.duties[0];
  c.duties.clear();
  auto add = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      Duty d = first;
      d.id = c.nextId++;
      d.date = "2026-04-" + std::to_string(10 + i % 20);
      c.duties.push_back(d);
    }
  };
  const std::size_t empty = write_company_json(c).size();
  add(1000);
  const std::size_t each = (write_company_json(c).size() - empty) / 1000;
  if (bytes > empty) add((bytes - empty) / each);
  return c;
}

// A text of `length` bytes: `head`, then `unit` again and again (joined by commas), then `tail`.
std::string crafted(std::size_t length, const std::string& head, const std::string& unit, const std::string& tail) {
  std::string text = head;
  for (bool first = true; text.size() + unit.size() + 1 + tail.size() <= length; first = false) {
    if (!first) text += ',';
    text += unit;
  }
  text.resize(length - tail.size(), ' ');  // JSON whitespace pads what is left
  return text + tail;
}

// What `call` adds to a process at its peak, in kilobytes, measured in a child of its own; -1
// when `call` answers false.
template <class Call>
std::int64_t peak_kb_added(Call&& call) {
  auto kb = testing::number_from_child([&]() -> std::int64_t {
    auto field = [](const char* name) -> std::int64_t {
      std::ifstream status("/proc/self/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.starts_with(name)) return std::stoll(line.substr(std::string_view(name).size()));
      }
      return -1;
    };
    // What the parent freed goes back to the system first, so that what the call takes shows.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from what is held now
    const std::int64_t held = field("VmRSS:");
    if (!call()) return -1;
    return field("VmHWM:") - held;
  });
  return kb.value_or(-1);
}

// A company document from a chosen file is held to what a document of its length can need: texts
// built of values and nothing else are refused "not_ours" by the check and the restore, at no more
// than twice the memory the check of a genuine document of the same length takes, which is taken.
TEST(ChosenDocuments, ACraftedCompanyDocumentCostsNoMoreThanAGenuineOne) {
  testing::StartedProgram p;
  // A store's year of shifts, actual work and a saved copy, carried into the document by company
  // mode as it carries every store's rows.
  ASSERT_TRUE(p.conn().exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
      "INSERT INTO staff (name) SELECT '人' || i FROM n; "
      "WITH RECURSIVE d(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM d WHERE k < 364) "
      "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) "
      "SELECT s.id, date('2025-01-01', '+' || k || ' days'), 'pattern', 1 + (s.id + k) % 3 FROM staff s, d; "
      "INSERT INTO actual_work (staff_id, date, start_min, end_min, break_min) "
      "SELECT staff_id, date, 540, 1020, 45 FROM shift_assignment; "
      "INSERT INTO shift_backup (id, year, month) VALUES (1, 2025, 1); "
      "INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id) "
      "SELECT 1, staff_id, date, kind, pattern_id FROM shift_assignment"));
  ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
  const std::string genuine = *p.conn().query_value<std::string>("SELECT body FROM company_state");
  testing::TempFolder user;
  const fs::path genuine_file = user / "genuine.hrvbk";
  ASSERT_EQ(p.call("make_backup", path_arg(genuine_file)), R"({"ok":null})");
  // A document read once is kept and read again only when its text changes: the program's own is
  // put aside here, so that the check reads the copy's as it reads any chosen file's.
  {
    auto other = db::open_and_migrate(user / "other.hrvbk");
    Company small = testing::small_company();
    ASSERT_TRUE(other && save_company_state(*other, small, 0, kCompanyStartLabel));
  }
  auto call = [&](const char* command, const fs::path& file) { return p.call(command, path_arg(file)); };
  const std::string not_ours = R"({"ok":{"kind":"not_ours","version":null,"staff":null,"shifts":null}})";
  const std::int64_t genuine_kb =
      peak_kb_added([&] { return call("check_backup", genuine_file).starts_with(R"({"ok":{"kind":"ok")"); });
  ASSERT_GT(genuine_kb, 0);

  std::string valid = write_company_json(testing::small_company());
  valid.pop_back();
  const std::string deep(150, '[');
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"numbers", crafted(genuine.size(), "[", "0", "]")},
      {"empty lists", crafted(genuine.size(), "[", "[]", "]")},
      {"empty objects", crafted(genuine.size(), "[", "{}", "]")},
      {"lists in lists", crafted(genuine.size(), "[", "[[[[[[[[[[0]]]]]]]]]]", "]")},
      {"numbers deep inside", crafted(genuine.size(), deep, "0", std::string(150, ']'))},
      {"a usable document with numbers beside", crafted(genuine.size(), valid + R"(,"more":[)", "0", "]}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.text.size(), genuine.size());
    const auto file = company_file(user / (std::string(c.name) + ".hrvbk"), c.text);
    const std::int64_t kb = peak_kb_added([&] { return call("check_backup", file) == not_ours; });
    EXPECT_GT(kb, -1);
    EXPECT_LT(kb, 2 * genuine_kb) << "the genuine document's check: " << genuine_kb << " kB";
    EXPECT_EQ(call("restore_backup", file), R"({"err":"not_ours"})");
  }
  EXPECT_TRUE(*p.conn().query_value<std::string>("SELECT body FROM company_state") == genuine);
  EXPECT_EQ(call("restore_backup", genuine_file), R"({"ok":null})");
}

// The company document's parse stops at the check's time limit: a limit that has passed ends the
// check at once, told as a file not read in time, where reading the document whole takes long.
TEST(ChosenDocuments, TheTimeLimitStopsTheCompanyDocumentsParse) {
  testing::TempFolder folder;
  const auto file = company_file(folder / "long.hrvbk", write_company_json(company_of_duties(std::size_t{24} << 20)));
  auto conn = db::Connection::open(file, db::OpenMode::read_only);
  ASSERT_TRUE(conn);
  // The work of this thread alone, so that a busy machine does not blur it.
  auto cpu_ms = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  auto judged = [&](std::chrono::milliseconds limit, double& took) {
    const db::Deadline deadline = db::Deadline::after(limit);
    const double started = cpu_ms();
    auto check = db::judge_store(*conn, db::kSchemaVersion, company_backup_counts, deadline,
                                 [&] { return db::failed_read_of_store(*conn); });
    took = cpu_ms() - started;
    return check;
  };
  // Stopped first: a document read once is kept, and read again only when it changes. Both read
  // the document's text from the file; only the whole one builds and judges what it holds.
  double whole = 0, stopped = 0;
  auto late = judged(std::chrono::milliseconds(0), stopped);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().why, db::Unimported::Why::busy);
  auto taken = judged(std::chrono::hours(1), whole);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->kind, "ok");
  EXPECT_LT(stopped * 3, whole) << stopped << " ms against " << whole << " ms";
}


// A store's scheduling rules in a chosen file are held the same way: a text of values is refused
// by the restore at no more than twice the memory that a genuine document of the same length, the
// densest the commands write (every role named in every need of many dates), takes to restore.
TEST(ChosenDocuments, ACraftedRulesDocumentCostsNoMoreThanAGenuineOne) {
  testing::StartedProgram source;
  for (int r = 5; r <= 65; ++r) {
    ASSERT_TRUE(source.call("add_role", R"({"name":"仕事)" + std::to_string(r) + "\"}").starts_with(R"({"ok":)"));
  }
  std::string roles;
  for (int r = 1; r <= 65; ++r) roles += (r > 1 ? ",[" : "[") + std::to_string(r) + ",1]";
  std::string needs;
  for (int h = 0; h < 12; ++h) {
    needs += (h > 0 ? "," : "") + std::string(R"({"startMin":)") + std::to_string(h * 60) + R"(,"endMin":)" +
             std::to_string(h * 60 + 60) + R"(,"total":65,"roles":[)" + roles + "]}";
  }
  std::string dates;
  for (int d = 1; d <= 220; ++d) {
    const std::string day = model::format_date_text(model::date_of_epoch_day(model::epoch_day({2026, 1, 1}) + d));
    dates += (d > 1 ? "," : "") + std::string(R"({"date":")") + day + R"(","needs":[)" + needs + "]}";
  }
  ASSERT_EQ(source.call("save_scheduling_rules", R"({"rules":{"dateNeeds":[)" + dates + "]}}"), R"({"ok":null})");
  const std::string genuine = *source.conn().query_value<std::string>("SELECT body FROM scheduling_rules");
  testing::TempFolder user;
  const fs::path genuine_file = user / "genuine.hrvbk";
  const fs::path crafted_file = user / "crafted.hrvbk";
  ASSERT_EQ(source.call("make_backup", path_arg(genuine_file)), R"({"ok":null})");
  fs::copy_file(genuine_file, crafted_file);
  {
    auto conn = db::Connection::open(crafted_file, db::OpenMode::read_write);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execute("UPDATE scheduling_rules SET body = ?1", crafted(genuine.size(), "[", "0", "]")));
  }

  testing::StartedProgram target;
  const std::int64_t crafted_kb =
      peak_kb_added([&] { return target.call("restore_backup", path_arg(crafted_file)) == R"({"err":"not_ours"})"; });
  const std::int64_t genuine_kb =
      peak_kb_added([&] { return target.call("restore_backup", path_arg(genuine_file)) == R"({"ok":null})"; });
  ASSERT_GT(genuine_kb, 0);
  EXPECT_GT(crafted_kb, -1);
  EXPECT_LT(crafted_kb, 2 * genuine_kb) << "the genuine document's restore: " << genuine_kb << " kB";
}

}  // namespace
}  // namespace harvo::company
