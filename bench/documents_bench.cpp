// The JSON documents a chosen file brings, read as the check and the restore read them. First the
// densest documents the commands write: how many bytes of tree each byte of their text builds,
// which the bound on a chosen file's texts (json::kTreeBytesPerTextByte) must stay above. Then
// check_backup of a copy of company data beside the same copy whose company document is replaced
// by a crafted text of the same length, and that text read without the bound as the check read it
// before; each in a child process of its own, so that its peak memory is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_program.hpp"
#include "child_figures.hpp"
#include "bench_store.hpp"
#include "company/records/company.hpp"
#include "company/storage/backup_counts.hpp"
#include "company/storage/document_store.hpp"
#include "crafted_texts.hpp"
#include "db/open_store.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "shop_years.hpp"

namespace {

using namespace harvo;
namespace fs = std::filesystem;

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The bytes a block of the heap takes for a string, as the parse counts them.
std::size_t heap_bytes(const std::string& s) {
  static const std::size_t in_place = std::string().capacity();
  return s.capacity() > in_place ? s.capacity() + 1 + 16 : 0;
}

// What a parsed value holds beyond itself: its lists with their slack, and its long strings.
std::size_t held_beyond(const json::Value& v) {
  if (v.is_string()) return heap_bytes(v.as_string());
  if (v.is_real()) return heap_bytes(v.as_real().text);
  std::size_t n = 0;
  if (v.is_array()) {
    const json::Array& a = v.as_array();
    if (a.capacity() > 0) n += a.capacity() * sizeof(json::Value) + 16;
    for (const json::Value& e : a) n += held_beyond(e);
  } else if (v.is_object()) {
    const json::Object& o = v.as_object();
    if (o.capacity() > 0) n += o.capacity() * sizeof(json::Member) + 16;
    for (const json::Member& m : o) n += heap_bytes(m.first) + held_beyond(m.second);
  }
  return n;
}

// One genuine document: its length, the tree it builds per byte, and whether a chosen file's
// bound takes it.
void report(const char* what, const std::string& text) {
  auto per_byte = [&](const json::Value& tree) {
    return static_cast<double>(sizeof(json::Value) + held_beyond(tree)) /
           static_cast<double>(std::max<std::size_t>(text.size(), 1));
  };
  const double mb = static_cast<double>(text.size()) / 1048576.0;
  {
    json::Bounded bounded([] { return false; });
    if (auto tree = json::parse(text)) {
      std::printf("  %-52s %8.2f MB %6.2f bytes of tree a byte, taken\n", what, mb, per_byte(*tree));
      return;
    }
  }
  auto tree = json::parse(text);
  std::printf("  %-52s %8.2f MB %6.2f bytes of tree a byte, REFUSED\n", what, mb, tree ? per_byte(*tree) : -1.0);
}

std::string body_of(db::Connection& c, const char* sql) {
  auto v = c.query_value<std::string>(sql);
  return v ? *v : std::string();
}

std::string path_arg(const fs::path& p) {
  std::string out = R"({"path":)";
  json::append_string(out, p.string());
  return out + "}";
}

// Fills a new store in `folder` with a shop's year, then turns company mode on through the command.
bool shop_year_in_company_mode(const fs::path& folder) {
  {
    auto c = db::open_and_migrate(folder / "shift.db");
    if (!c || !bench::fill_shop_years(*c, 120, 1)) return false;
  }
  bench::BenchProgram p(folder);
  p.call("company_enable", "{}");
  return true;
}

// A duty for each person on each working day of the shop's year, saved as company mode saves.
bool add_a_year_of_duties(const fs::path& folder, int people) {
  auto c = db::open_and_migrate(folder / "shift.db");
  if (!c) return false;
  auto loaded = company::load_company_state(*c);
  if (!loaded || !*loaded) {
    std::printf("  %s\n", loaded ? "no company" : loaded.error().c_str());
    return false;
  }
  company::Company company = std::move(**loaded);
  const std::int64_t revision = company.revision;
  for (const bench::Day& day : bench::days_of_the_years(1)) {
    for (int i = 0; i < people && i < static_cast<int>(company.people.size()); ++i) {
      const std::int64_t person = company.people[static_cast<std::size_t>(i)].staff.id;
      if ((person + day.weekday) % 7 < 2) continue;
      company::Duty d;
      d.id = company.nextId++;
      d.personId = person;
      d.storeId = 1;
      d.date = day.text;
      d.patternId = 1;
      d.label = "早番";
      d.fromMin = 540;
      d.toMin = 1020;
      d.breakMin = 45;
      d.breakStartMin = 720;
      company.duties.push_back(std::move(d));
    }
  }
  auto saved = company::save_company_state(*c, company, revision, "bench");
  if (!saved) std::printf("  %s\n", saved.error().c_str());
  return saved.has_value();
}

// Many people holding every one of many roles, and rules naming every role in every need of many
// dates: the lists of small ids the commands write.
void every_role_everywhere(bench::BenchProgram& p, int roles, int people, int dates) {
  for (int r = 5; r <= roles; ++r) p.call("add_role", R"({"name":"仕事)" + std::to_string(r) + "\"}");
  std::string ids;
  for (int r = 1; r <= roles; ++r) ids += (r > 1 ? "," : "") + std::to_string(r);
  for (int i = 0; i < people; ++i) {
    p.call("save_staff", R"({"input":{"name":"人)" + std::to_string(i) +
                             R"(","employment":"part_time","status":"active","availableWeekdays":127,)"
                             R"("fixedWeekdays":0,"roleIds":[)" + ids + "]}}");
  }
  std::string role_needs;
  for (int r = 1; r <= roles; ++r) role_needs += (r > 1 ? "," : "") + std::string("[") + std::to_string(r) + ",1]";
  std::string needs;
  for (int h = 0; h < 12; ++h) {
    needs += (h > 0 ? "," : "") + std::string(R"({"startMin":)") + std::to_string(h * 60) +
             R"(,"endMin":)" + std::to_string(h * 60 + 60) + R"(,"total":)" + std::to_string(roles) +
             R"(,"roles":[)" + role_needs + "]}";
  }
  std::string date_needs;
  for (int d = 0; d < dates; ++d) {
    const std::string date = model::format_date_text(model::date_of_epoch_day(model::epoch_day({2026, 1, 1}) + d));
    date_needs += (d > 0 ? "," : "") + std::string(R"({"date":")") + date + R"(","needs":[)" + needs + "]}";
  }
  p.call("save_scheduling_rules", R"({"rules":{"dateNeeds":[)" + date_needs + "]}}");
}

using harvo::bench::Figures;
using harvo::bench::in_child;
using harvo::bench::measured;

}  // namespace

void run_documents_bench() {
  std::printf("documents the commands write (a chosen file's texts may build %zu bytes of tree a byte):\n",
              json::kTreeBytesPerTextByte);
  // Each made in a child, so that this process stays small for the children forked after it.
  const bench::BenchFolder shop;
  const bench::BenchFolder user;
  const fs::path genuine_copy = user.path / "genuine.hrvbk";
  const fs::path crafted_copy = user.path / "crafted.hrvbk";
  const auto made = in_child([&]() -> double {
    if (!shop_year_in_company_mode(shop.path)) return -1;
    {
      auto c = db::open_store_on_disk(shop.path);
      report("a shop's year (120 people) in company mode", body_of(*c, "SELECT body FROM company_state"));
    }
    if (!add_a_year_of_duties(shop.path, 120)) return -1;
    std::string genuine;
    {
      auto c = db::open_store_on_disk(shop.path);
      genuine = body_of(*c, "SELECT body FROM company_state");
      report("the same with a year of duties of 120 people", genuine);
    }
    {
      bench::BenchProgram p(shop.path);
      p.call("make_backup", path_arg(genuine_copy));
    }
    // The same copy with its document replaced by values and nothing else.
    fs::copy_file(genuine_copy, crafted_copy);
    auto c = db::Connection::open(crafted_copy, db::OpenMode::read_write);
    return c && c->execute("UPDATE company_state SET body = ?1", bench::zeros(genuine.size())) ? 0 : -1;
  });
  const auto lists = in_child([&]() -> double {
    for (const auto& [roles, people] : {std::pair{65, 1500}, std::pair{257, 300}}) {
      const bench::BenchFolder folder;
      bench::BenchProgram p(folder.path);
      every_role_everywhere(p, roles, people, 40);
      const std::string r = std::to_string(roles);
      report(("rules naming " + r + " roles in 12 needs of 40 dates").c_str(),
             body_of(p.conn(), "SELECT body FROM scheduling_rules"));
      p.call("company_enable", "{}");
      report((std::to_string(people) + " people holding " + r + " roles each, in company mode").c_str(),
             body_of(p.conn(), "SELECT body FROM company_state"));
    }
    const bench::BenchFolder named;
    bench::BenchProgram p(named.path);
    std::string store = R"({"store":{"name":)";
    json::append_string(store, std::string(std::size_t{8} << 20, 'n'));
    p.call("save_store", store + R"(,"openWeekdays":127,"openFrom":600,"openTo":1320,"costLocked":false,)"
                                 R"("setupStep":9,"hasPin":false}})");
    p.call("company_enable", "{}");
    report("a store name of 8 MB, in company mode", body_of(p.conn(), "SELECT body FROM company_state"));
    return 0;
  });
  if (!made || !lists) {
    std::printf("  the documents were not made\n");
    return;
  }

  std::printf("check_backup of a %.1f MB copy, and of the same copy whose company document is [0,0,...]:\n",
              static_cast<double>(fs::file_size(genuine_copy)) / 1048576.0);
  const bench::BenchFolder checker;
  auto check = [&](const fs::path& copy, const char* kind) {
    return [&, kind] {
      bench::BenchProgram p(checker.path);
      double ms = 0;
      const json::Value answer = p.call("check_backup", path_arg(copy), &ms);
      const json::Value* k = answer.find("kind");
      return k && k->as_string() == kind ? ms : -1;
    };
  };
  measured("a child that starts the program (the floor)", [&] {
    bench::BenchProgram p(checker.path);
    return 0.0;
  });
  measured("the genuine copy (ok)", check(genuine_copy, "ok"));
  measured("the crafted copy (not_ours)", check(crafted_copy, "not_ours"));
  measured("the crafted document read without the bound, as before", [&] {
    bench::BenchProgram p(checker.path);
    auto c = db::Connection::open(crafted_copy, db::OpenMode::read_only);
    if (!c) return -1.0;
    const auto t0 = std::chrono::steady_clock::now();
    const bool read = company::company_backup_counts(*c).has_value();
    return read ? -1.0 : ms_since(t0);
  });
}
