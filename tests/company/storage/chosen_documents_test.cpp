// The documents of a file someone chose (the company document with the stores in it, a store's
// scheduling rules and weekly hours) are held to what a document of their length can need and to
// the time limit, by the check and the restore alike, and so is an entry of the company's history
// that a restored copy brings, by the undo; the densest documents the commands write pass all of
// them.
#include <gtest/gtest.h>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "company/storage/backup_counts.hpp"
#include "company/storage/company_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "json/parse.hpp"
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

// Objects nested as deep as a document may go, `{"a":{"a":…}}`, for a list of them.
std::string nested_objects() {
  std::string chain;
  for (int i = 1; i < json::kMaxDepth; ++i) chain += R"({"a":)";
  return chain + "0" + std::string(json::kMaxDepth - 1, '}');
}

// A usable company document of `length` bytes whose store's copy holds a text of values and nothing
// else where `sql` puts its parameter.
std::string with_a_store_text(std::size_t length, const char* sql) {
  auto document = [&](const std::string& text) {
    auto store = testing::seeded_store();
    EXPECT_TRUE(store.execute(sql, text));
    Company c = testing::small_company();
    c.stores[0] = testing::branch_of(store, 1);
    return write_company_json(c);
  };
  return document(crafted(length - document("").size(), "[", "0", "]"));
}

// A document read once is kept and read again only when its text changes: the program's own is
// put aside here, in a store of its own in `folder`, so that a check or a restore reads a copy's
// as it reads any chosen file's.
void forget_the_last_document(const fs::path& folder) {
  static int stores = 0;
  auto other = db::open_and_migrate(folder / ("other-" + std::to_string(++stores) + ".hrvbk"));
  Company small = testing::small_company();
  ASSERT_TRUE(other && save_company_state(*other, small, 0, kCompanyStartLabel));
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

// A store's year of shifts, actual work and a saved copy, carried into the company document by
// company mode as it carries every store's rows.
void company_of_a_shop_year(testing::StartedProgram& p) {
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
}

// A company document from a chosen file is held to what a document of its length can need: texts
// built to cost more than any document the commands write (values and nothing else, objects nested
// as deep as a document may go, a store's texts inside it) are refused "not_ours" by the check and
// the restore, at no more than twice the memory the check of a genuine document of the same length
// takes, which is taken.
TEST(ChosenDocuments, ACraftedCompanyDocumentCostsNoMoreThanAGenuineOne) {
  testing::StartedProgram p;
  company_of_a_shop_year(p);
  const std::string genuine = *p.conn().query_value<std::string>("SELECT body FROM company_state");
  testing::TempFolder user;
  const fs::path genuine_file = user / "genuine.hrvbk";
  ASSERT_EQ(p.call("make_backup", path_arg(genuine_file)), R"({"ok":null})");
  forget_the_last_document(user.path());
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
      {"objects nested as deep as a document may go", crafted(genuine.size(), "[", nested_objects(), "]")},
      {"a usable document whose store's rules are numbers",
       with_a_store_text(genuine.size(), "INSERT INTO scheduling_rules (id, body) VALUES (1, ?1)")},
      {"a usable document whose store's weekly hours are numbers",
       with_a_store_text(genuine.size(), "INSERT INTO staff (name, weekly_hours) VALUES ('山田', ?1)")},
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


// A store's own texts in a chosen file, its scheduling rules and each person's weekly hours, are
// held the same way: a text of values is refused by the restore at no more than twice the memory
// that a genuine document of the same length, the densest the commands write (every role named in
// every need of many dates), takes to restore.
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
  ASSERT_EQ(source.call("make_backup", path_arg(genuine_file)), R"({"ok":null})");
  struct Case {
    const char* name;
    const char* sql;  // puts its parameter, the crafted text, in the file
  };
  const Case cases[] = {
      {"the rules", "UPDATE scheduling_rules SET body = ?1"},
      {"a person's weekly hours", "INSERT INTO staff (name, weekly_hours) VALUES ('山田', ?1)"},
  };
  testing::StartedProgram target;
  std::vector<std::int64_t> crafted_kb;
  for (const Case& c : cases) {
    const fs::path file = user / (std::string(c.name) + ".hrvbk");
    fs::copy_file(genuine_file, file);
    {
      auto conn = db::Connection::open(file, db::OpenMode::read_write);
      ASSERT_TRUE(conn);
      ASSERT_TRUE(conn->execute(c.sql, crafted(genuine.size(), "[", "0", "]")));
    }
    crafted_kb.push_back(
        peak_kb_added([&] { return target.call("restore_backup", path_arg(file)) == R"({"err":"not_ours"})"; }));
  }
  const std::int64_t genuine_kb =
      peak_kb_added([&] { return target.call("restore_backup", path_arg(genuine_file)) == R"({"ok":null})"; });
  ASSERT_GT(genuine_kb, 0);
  for (std::size_t i = 0; i < crafted_kb.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_GT(crafted_kb[i], -1);
    EXPECT_LT(crafted_kb[i], 2 * genuine_kb) << "the genuine document's restore: " << genuine_kb << " kB";
  }
}

// The revision of the company document that the program holds.
std::int64_t revision_of(testing::StartedProgram& p) {
  return *p.conn().query_value<std::int64_t>("SELECT revision FROM company_state");
}

// A company operation as the page sends it, on the revision the program holds.
std::string company_op(testing::StartedProgram& p, std::string_view op, const std::string& payload) {
  return p.call("company_command", R"({"op":")" + std::string(op) + R"(","payload":)" + payload +
                                       R"(,"year":2026,"month":4,"revision":)" + std::to_string(revision_of(p)) + "}");
}

// Puts the whole company document in its history, through an operation of the page's.
void keep_in_history(testing::StartedProgram& p) {
  ASSERT_TRUE(company_op(p, "rules", R"({"defaultTravelMinutes":30,"travel":[],"earlyPatterns":[]})")
                  .starts_with(R"({"ok":)"));
}

std::int64_t newest_entry(testing::StartedProgram& p) {
  return *p.conn().query_value<std::int64_t>("SELECT MAX(id) FROM company_history");
}

std::string undo_to(testing::StartedProgram& p, std::int64_t entry) {
  return company_op(p, "undo", R"({"id":)" + std::to_string(entry) + "}");
}

// A store of `roles` roles with `groups` coverage groups and `people` people, each naming every
// role, and one more person holding the first role, made by the commands, in company mode.
void every_role_named(testing::StartedProgram& p, int roles, int groups, int people) {
  std::string ids;
  for (int r = 1; r <= roles; ++r) {
    if (r >= 5) {
      ASSERT_TRUE(p.call("add_role", R"({"name":"仕事)" + std::to_string(r) + "\"}").starts_with(R"({"ok":)"));
    }
    ids += (r > 1 ? "," : "") + std::to_string(r);
  }
  for (int g = 0; g < groups; ++g) {
    ASSERT_TRUE(p.call("save_coverage_group", R"({"group":{"name":"組)" + std::to_string(g) +
                                                   R"(","normal":0,"busy":0,"quiet":0,"roleIds":[)" + ids + "]}}")
                    .starts_with(R"({"ok":)"));
  }
  auto person = [&](int i, const std::string& roles_held) {
    ASSERT_TRUE(p.call("save_staff", R"({"input":{"name":"人)" + std::to_string(i) +
                                         R"(","employment":"part_time","status":"active","availableWeekdays":127,)"
                                         R"("fixedWeekdays":0,"roleIds":[)" + roles_held + "]}}")
                    .starts_with(R"({"ok":)"));
  };
  for (int i = 0; i < people; ++i) person(i, ids);
  person(people, "1");
  ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
}

// The densest documents the commands write are lists of short ids: a store's coverage groups and
// its people naming every one of many roles (rows of two short ids in the store's copy, and the
// people's lists of roles). Each passes the check and the restore, and, kept in the history, the
// undo.
TEST(ChosenDocuments, TheDensestDocumentsTheCommandsWritePass) {
  struct Case {
    const char* name;
    int roles, groups, people;
  };
  // 64 × 1024 + 1 rows of people's roles: a list of rows that has just grown.
  const Case cases[] = {
      {"coverage groups naming every role", 999, 98, 0},
      {"people holding every role", 1024, 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::StartedProgram source;
    every_role_named(source, c.roles, c.groups, c.people);
    const std::string dense = *source.conn().query_value<std::string>("SELECT body FROM company_state");
    // As dense as the documents the commands write come, by the parse's own measure.
    auto needs = json::tree_bytes(dense);
    ASSERT_TRUE(needs);
    EXPECT_GT(*needs, 13 * dense.size());
    testing::TempFolder user;
    const fs::path copy = user / "dense.hrvbk";
    ASSERT_EQ(source.call("make_backup", path_arg(copy)), R"({"ok":null})");

    forget_the_last_document(user.path());
    EXPECT_TRUE(source.call("check_backup", path_arg(copy)).starts_with(R"({"ok":{"kind":"ok")"));
    forget_the_last_document(user.path());
    testing::StartedProgram target;
    ASSERT_EQ(target.call("restore_backup", path_arg(copy)), R"({"ok":null})");
    keep_in_history(target);
    const std::int64_t entry = newest_entry(target);
    EXPECT_TRUE(undo_to(target, entry).starts_with(R"({"ok":)"));
    EXPECT_TRUE(*target.conn().query_value<std::string>("SELECT body FROM company_history WHERE id = ?1", entry) ==
                dense);
  }
}

// A restored copy brings its company history as it was written there. The undo holds an entry to
// what a document of its length can need: one built to cost more (values and nothing else, objects
// nested as deep as a document may go) costs no more than twice the undo to the genuine entry it
// stands for, and is told as an entry that cannot be used, as is one that is no document; the
// document stays as it was.
TEST(ChosenDocuments, AHistoryEntryCostsNoMoreThanAGenuineOne) {
  testing::StartedProgram source;
  company_of_a_shop_year(source);
  keep_in_history(source);
  const std::int64_t entry = newest_entry(source);
  const std::string genuine =
      *source.conn().query_value<std::string>("SELECT body FROM company_history WHERE id = ?1", entry);
  testing::TempFolder user;
  const fs::path genuine_file = user / "genuine.hrvbk";
  ASSERT_EQ(source.call("make_backup", path_arg(genuine_file)), R"({"ok":null})");

  // Each undo is measured in a program of its own, on the copy restored there.
  auto undo_in_a_program_of_its_own = [&](const fs::path& file, auto&& answered) {
    testing::StartedProgram p;
    EXPECT_EQ(p.call("restore_backup", path_arg(file)), R"({"ok":null})");
    const std::int64_t revision = revision_of(p);
    const std::string body = *p.conn().query_value<std::string>("SELECT body FROM company_state");
    const std::int64_t kb = peak_kb_added([&] { return answered(undo_to(p, entry)); });
    return std::tuple{kb, revision == revision_of(p) &&
                              body == *p.conn().query_value<std::string>("SELECT body FROM company_state")};
  };
  const auto [genuine_kb, kept] =
      undo_in_a_program_of_its_own(genuine_file, [](const std::string& reply) { return reply.starts_with(R"({"ok":)"); });
  ASSERT_GT(genuine_kb, 0);
  EXPECT_FALSE(kept);

  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"numbers", crafted(genuine.size(), "[", "0", "]")},
      {"objects nested as deep as a document may go", crafted(genuine.size(), "[", nested_objects(), "]")},
      {"a text that is no JSON", genuine.substr(0, genuine.size() / 2)},
      {"JSON that is no document", crafted(genuine.size(), "[", R"({"format":2})", "]")},
  };
  const std::string unusable = R"({"err":"その控えは中身を読み込めないため、使えません"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = user / (std::string(c.name) + ".hrvbk");
    fs::copy_file(genuine_file, file);
    {
      auto conn = db::Connection::open(file, db::OpenMode::read_write);
      ASSERT_TRUE(conn);
      ASSERT_TRUE(conn->execute("UPDATE company_history SET body = ?1 WHERE id = ?2", c.text, entry));
    }
    const auto [kb, unchanged] =
        undo_in_a_program_of_its_own(file, [&](const std::string& reply) { return reply == unusable; });
    EXPECT_GT(kb, -1);
    EXPECT_LT(kb, 2 * genuine_kb) << "the undo to the genuine entry: " << genuine_kb << " kB";
    EXPECT_TRUE(unchanged);
  }
}

}  // namespace
}  // namespace harvo::company
