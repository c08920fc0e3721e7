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
#include "bench_store.hpp"
#include "child_figures.hpp"
#include "company_years.hpp"
#include "company/records/company.hpp"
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

// One genuine document: its length, the bytes of tree it needs a byte by the parse's own
// measure, and whether a chosen file's bound, of so many bytes a byte for a text of its length,
// takes it.
void report(const char* what, const std::string& text) {
  const double length = static_cast<double>(std::max<std::size_t>(text.size(), 1));
  auto needs = json::tree_bytes(text);
  const json::Bound bound;
  const bool taken = json::parse(text, &bound).has_value();
  std::printf("  %-58s %6.2f MB %6.2f bytes of tree a byte, %s (at most %.2f)\n", what, length / 1048576.0,
              needs ? static_cast<double>(*needs) / length : -1.0, taken ? "taken" : "REFUSED",
              static_cast<double>(json::most_tree_bytes(text.size())) / length);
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

// A coverage group naming every one of the roles `ids` lists.
std::string coverage_group(int group, const std::string& ids) {
  return R"({"name":"組)" + std::to_string(group) + R"(","normal":0,"busy":0,"quiet":0,"roleIds":[)" + ids + "]}";
}

// Many people holding every one of many roles, coverage groups naming every role, and rules naming
// every role in every need of many dates: the lists of small ids the commands write.
struct Lists {
  int roles = 0;
  int people = 0;
  int groups = 0;  // besides the one every store starts with
  int dates = 0;
};

void every_role_everywhere(bench::BenchProgram& p, const Lists& l) {
  for (int r = 5; r <= l.roles; ++r) p.call("add_role", R"({"name":"仕事)" + std::to_string(r) + "\"}");
  std::string ids;
  for (int r = 1; r <= l.roles; ++r) ids += (r > 1 ? "," : "") + std::to_string(r);
  for (int i = 0; i < l.people; ++i) {
    p.call("save_staff", R"({"input":{"name":"人)" + std::to_string(i) +
                             R"(","employment":"part_time","status":"active","availableWeekdays":127,)"
                             R"("fixedWeekdays":0,"roleIds":[)" + ids + "]}}");
  }
  for (int g = 0; g < l.groups; ++g) p.call("save_coverage_group", R"({"group":)" + coverage_group(g, ids) + "}");
  if (l.dates == 0) return;
  std::string role_needs;
  for (int r = 1; r <= l.roles; ++r) role_needs += (r > 1 ? "," : "") + std::string("[") + std::to_string(r) + ",1]";
  std::string needs;
  for (int h = 0; h < 12; ++h) {
    needs += (h > 0 ? "," : "") + std::string(R"({"startMin":)") + std::to_string(h * 60) +
             R"(,"endMin":)" + std::to_string(h * 60 + 60) + R"(,"total":)" + std::to_string(l.roles) +
             R"(,"roles":[)" + role_needs + "]}";
  }
  std::string date_needs;
  for (int d = 0; d < l.dates; ++d) {
    const std::string date = model::format_date_text(model::date_of_epoch_day(model::epoch_day({2026, 1, 1}) + d));
    date_needs += (d > 0 ? "," : "") + std::string(R"({"date":")") + date + R"(","needs":[)" + needs + "]}";
  }
  p.call("save_scheduling_rules", R"({"rules":{"dateNeeds":[)" + date_needs + "]}}");
}

// The same lists made by company mode's own commands: the roles and coverage groups through the
// first store's conditions, and each person's membership naming every role, which the store's
// copy keeps as its staff_role rows too.
void every_role_in_company_mode(bench::BenchProgram& p, const Lists& l) {
  p.call("company_enable", "{}");
  std::int64_t revision = bench::revision_of(bench::company(p, "snapshot", "null", 0));
  auto config = [&](std::string_view method, const std::string& args) {
    revision = bench::revision_of(bench::company(
        p, "config", R"({"storeId":1,"method":")" + std::string(method) + R"(","args":)" + args + "}", revision));
  };
  for (int r = 5; r <= l.roles; ++r) config("add_role", R"({"name":"仕事)" + std::to_string(r) + "\"}");
  std::string ids;
  std::vector<std::int64_t> role_ids;
  for (int r = 1; r <= l.roles; ++r) {
    ids += (r > 1 ? "," : "") + std::to_string(r);
    role_ids.push_back(r);
  }
  for (int g = 0; g < l.groups; ++g) config("save_coverage_group", R"({"group":)" + coverage_group(g, ids) + "}");
  if (l.people == 0) return;
  std::string names;
  for (int i = 0; i < l.people; ++i) names += (i > 0 ? ",\"人" : "\"人") + std::to_string(i) + "\"";
  revision = bench::revision_of(
      bench::company(p, "bulk_people", R"({"names":[)" + names + R"(],"storeId":1,"templateId":null})", revision));
  auto loaded = company::load_company_state(p.conn());
  if (!loaded || !*loaded) return;
  for (company::Person person : (*loaded)->people) {
    for (company::Membership& m : person.memberships) m.roleIds = role_ids;
    const std::string payload = R"({"person":)" + json::to_json_text(person) + "}";
    revision = bench::revision_of(bench::company(p, "save_person", payload, revision));
  }
}

using harvo::bench::Figures;
using harvo::bench::in_child;
using harvo::bench::measured;

}  // namespace

void run_documents_bench() {
  std::printf("documents the commands write (a chosen file's texts may build %zu bytes of tree a byte and %zu kB):\n",
              json::kTreeBytesPerTextByte, json::kTreeBytesAllowance / 1024);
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
    // The densest lists of ids: the rows of a store's staff_role and coverage_group_role, two
    // short ids each (`[12,345]`), and memberships naming every role. A time need names no more
    // roles than it may ask people for.
    auto label = [](const Lists& l) {
      const std::string roles = std::to_string(l.roles) + " roles";
      return l.groups > 0 ? std::to_string(l.groups) + " coverage groups of " + roles
                          : std::to_string(l.people) + " people holding " + roles + " each";
    };
    for (const Lists& l : {Lists{999, 64, 0, 0}, Lists{999, 0, 98, 0}, Lists{999, 0, 199, 0}, Lists{65, 1500, 0, 40},
                           Lists{257, 300, 0, 40}}) {
      const bench::BenchFolder folder;
      bench::BenchProgram p(folder.path);
      every_role_everywhere(p, l);
      if (l.dates > 0) {
        report(("rules naming " + std::to_string(l.roles) + " roles in 12 needs of " + std::to_string(l.dates) +
                " dates")
                   .c_str(),
               body_of(p.conn(), "SELECT body FROM scheduling_rules"));
      }
      p.call("company_enable", "{}");
      report((label(l) + ", in company mode").c_str(), body_of(p.conn(), "SELECT body FROM company_state"));
    }
    for (const Lists& l : {Lists{999, 64, 0, 0}, Lists{999, 0, 98, 0}}) {
      const bench::BenchFolder folder;
      bench::BenchProgram p(folder.path);
      every_role_in_company_mode(p, l);
      report((label(l) + ", made in company mode").c_str(), body_of(p.conn(), "SELECT body FROM company_state"));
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
    const bool read = company::load_company_state(*c).has_value();
    return read ? -1.0 : ms_since(t0);
  });
}
