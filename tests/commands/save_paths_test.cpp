// No save command can replace a file that holds the data folder's data, under any spelling of
// its path, and none writes where a relative path would land.

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "commands/store_commands_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "db/profiles.hpp"
#include "text/shift_jis.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::StartedProgram;

// Every file and link below a folder: its size, a digest of its bytes (a link's: of where it
// points) and its time of last change.
using Snapshot = std::map<fs::path, std::tuple<std::size_t, std::size_t, fs::file_time_type>>;

std::tuple<std::size_t, std::size_t, fs::file_time_type> summary(const std::string& bytes, fs::file_time_type time) {
  return {bytes.size(), std::hash<std::string>()(bytes), time};
}

Snapshot snapshot(const fs::path& root) {
  Snapshot out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      out[entry.path()] = summary(fs::read_symlink(entry.path()).string(), fs::file_time_type());
    } else if (fs::is_regular_file(status)) {
      out[entry.path()] = summary(testing::read_file(entry.path()), fs::last_write_time(entry.path()));
    }
  }
  return out;
}

// Company mode on profile 1 with a saved month; profile 2 beside it, its store held open with
// work still in its log, as a second window would hold it.
class SavePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.conn().exec("INSERT INTO staff (name, status) VALUES ('山田', 'active')"));
    ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
    ASSERT_TRUE(p.conn().exec("INSERT INTO shift_assignment (staff_id, date, kind) VALUES (1, '2026-03-02', 'rest')"));
    auto company = company::load_company_state(p.conn());
    ASSERT_TRUE(company && *company);
    store = (*company)->stores.at(0).id;

    auto second = db::add_store_profile(p.dir(), "二号店", p.conn());
    ASSERT_TRUE(second) << second.error();
    ASSERT_EQ(*second, 2);
    auto open = db::Connection::open(p.dir() / "stores" / "2" / "shift.db");
    ASSERT_TRUE(open);
    other_store = std::move(*open);
    ASSERT_TRUE(other_store.exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO staff (name) VALUES ('二号店の人');"));
    ASSERT_TRUE(fs::exists(p.dir() / "stores" / "2" / "shift.db-wal"));

    std::string header = "従業員ID,氏名";
    for (int d = 1; d <= 31; ++d) header += "," + std::to_string(d);
    testing::write_file(templ, text::encode_shift_jis(header + "\r\nE001,山田" + std::string(31, ',') + "\r\n").value());
  }

  // The four commands that save to a path, each with its own arguments around it.
  std::vector<std::pair<const char*, std::string>> saves_to(const std::string& path, const std::string& csv_path) {
    const std::string month = R"("year":2026,"month":3,)";
    std::vector<std::pair<const char*, std::string>> calls = {
        {"make_backup", "{\"path\":" + StartedProgram::quoted(path) + "}"},
        {"export_shift", "{" + month + R"("kind":"pdf","path":)" + StartedProgram::quoted(path) + "}"},
        {"company_export", "{" + month + R"("kind":"store","storeIds":[)" + std::to_string(store) +
                               R"(],"personId":null,"path":)" + StartedProgram::quoted(path) + "}"},
    };
    if (!csv_path.empty()) {
      calls.push_back({"company_jinjer_csv", "{" + month + R"("storeId":)" + std::to_string(store) +
                                                 ",\"templatePath\":" + StartedProgram::quoted(templ.string()) +
                                                 ",\"path\":" + StartedProgram::quoted(csv_path) + "}"});
    }
    return calls;
  }

  StartedProgram p;
  db::Connection other_store;
  testing::TempFolder user;
  const fs::path templ = user / "template.csv";
  std::int64_t store = 0;
};

TEST_F(SavePaths, NoSaveReplacesADataFile) {
  const fs::path data = p.dir();
  fs::create_directory_symlink(data / "stores", user / "linked");
  // The attendance export takes only names ending in .csv: a link of that name reaches the file.
  int links = 0;
  auto csv_link = [&](const fs::path& target) {
    const fs::path link = user / ("link" + std::to_string(++links) + ".csv");
    fs::create_symlink(target, link);
    return link.string();
  };
  // The system reads a name only up to a NUL byte.
  const std::string cut_short = (data / "stores.sqlite").string() + std::string("\0", 1) + ".csv";
  struct Case {
    std::string path;
    std::string csv_path;  // empty: no .csv name reaches it
  } cases[] = {
      {(data / "stores" / "2" / "shift.db").string(), csv_link(data / "stores" / "2" / "shift.db")},
      {(data / "stores" / "2" / "shift.db-wal").string(), csv_link(data / "stores" / "2" / "shift.db-wal")},
      {(data / "stores" / "2" / "shift.db-shm").string(), csv_link(data / "stores" / "2" / "shift.db-shm")},
      {(data / "stores.sqlite").string(), csv_link(data / "stores.sqlite")},
      {(data / "stores.sqlite-journal").string(), ""},  // not there
      {(data / "stores.sqlite-wal").string(), ""},
      {cut_short, cut_short},
      {(data / "shift.db").string(), csv_link(data / "shift.db")},
      {(user / "linked" / "2" / "shift.db").string(), ""},
      {(user / "linked" / ".." / "stores.sqlite").string(), ""},
      {(user.path() / ".." / data.filename() / "stores" / "2" / "shift.db-wal").string(), ""},
      {"relative.pdf", "relative.csv"},
  };
  const Snapshot before = snapshot(data);
  const Snapshot user_before = snapshot(user.path());
  for (const Case& c : cases) {
    for (const auto& [name, args] : saves_to(c.path, c.csv_path)) {
      EXPECT_EQ(p.call(name, args), R"({"err":"その場所には保存できません。別の場所を選んでください。"})")
          << name << " " << args;
    }
  }
  EXPECT_EQ(snapshot(data), before);
  EXPECT_EQ(snapshot(user.path()), user_before);
  EXPECT_FALSE(fs::exists("relative.pdf"));
  EXPECT_FALSE(fs::exists("relative.csv"));
  EXPECT_EQ(*other_store.query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = '二号店の人'"), 1);

  // The same calls save to a place of the user's own.
  for (const auto& [name, args] : saves_to((user / "saved").string(), (user / "saved.csv").string())) {
    EXPECT_EQ(p.call(name, args).substr(0, 6), R"({"ok":)") << name;
  }
}

}  // namespace
}  // namespace harvo::commands
