#pragma once

// A started program in company mode with a month saved, a jinjer template in the user's folder,
// and the calls of every command that saves a file where the user chose, as the page makes them.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "db/temp_folder.hpp"
#include "text/shift_jis.hpp"

namespace harvo::testing {

// What a save answers for a place that takes no file of the user's.
inline constexpr const char* kSaveThereReply = R"({"err":"その場所には保存できません。別の場所を選んでください。"})";

inline bool answered_ok(const std::string& reply) { return reply.starts_with(R"({"ok":)"); }

// One save as the page asks for it, and what the file it writes begins with.
struct SaveCall {
  const char* command;
  std::string args;
  std::string begins;
};

class SavingProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.conn().exec("INSERT INTO staff (name, status) VALUES ('山田', 'active')"));
    ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
    ASSERT_TRUE(p.conn().exec("INSERT INTO shift_assignment (staff_id, date, kind) VALUES (1, '2026-03-02', 'rest')"));
    auto company = company::load_company_state(p.conn());
    ASSERT_TRUE(company && *company);
    store = (*company)->stores.at(0).id;
    std::string header = "従業員ID,氏名";
    for (int d = 1; d <= 31; ++d) header.append(",").append(std::to_string(d));
    testing::write_file(templ, text::encode_shift_jis(header + "\r\nE001,山田" + std::string(31, ',') + "\r\n").value());
  }

  // The four commands that save to a path, each with its own arguments around it; the month's
  // export in each of `kinds`. The attendance export takes only a name ending in .csv: it comes
  // when `csv_path` is given.
  std::vector<std::pair<const char*, std::string>> saves_to(const std::string& path, const std::string& csv_path,
                                                            const std::vector<std::string>& kinds = {"pdf"}) {
    std::vector<std::pair<const char*, std::string>> calls;
    for (const SaveCall& c : save_calls(path, csv_path, kinds)) calls.emplace_back(c.command, c.args);
    return calls;
  }

  // Every save there is to `path`, a name ending in .csv, which each command takes.
  std::vector<SaveCall> every_save(const std::string& path) { return save_calls(path, path, {"excel", "png", "pdf"}); }

  StartedProgram p;
  TempFolder user;
  const std::filesystem::path templ = user / "template.csv";
  std::int64_t store = 0;

 private:
  std::vector<SaveCall> save_calls(const std::string& path, const std::string& csv_path,
                                   const std::vector<std::string>& kinds) {
    const std::string month = R"("year":2026,"month":3,)";
    const std::string to = "\"path\":" + StartedProgram::quoted(path) + "}";
    std::vector<SaveCall> calls = {{"make_backup", "{" + to, std::string("SQLite format 3\0", 16)}};
    for (const std::string& kind : kinds) {
      const std::string begins = kind == "excel" ? "PK\x03\x04" : kind == "png" ? "\x89PNG" : "%PDF-";
      calls.push_back({"export_shift", "{" + month + R"("kind":")" + kind + "\"," + to, begins});
    }
    calls.push_back({"company_export",
                     "{" + month + R"("kind":"store","storeIds":[)" + std::to_string(store) + R"(],"personId":null,)" + to,
                     "%PDF-"});
    if (!csv_path.empty()) {
      calls.push_back({"company_jinjer_csv",
                       "{" + month + R"("storeId":)" + std::to_string(store) +
                           ",\"templatePath\":" + StartedProgram::quoted(templ.string()) +
                           ",\"path\":" + StartedProgram::quoted(csv_path) + "}",
                       text::encode_shift_jis("従業員ID").value()});
    }
    return calls;
  }
};

}  // namespace harvo::testing
