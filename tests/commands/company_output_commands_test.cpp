/*
 * Exercises the company-mode output commands: company_print, which returns SVG pages;
 * company_export, which writes them as a PDF; and company_jinjer_csv, which fills a Shift_JIS CSV
 * template into a separate file. It also covers the replies these commands give when the mode is
 * off. The fixture turns company mode on for profile 1 with one store and one person, adds two
 * duties in March 2026 and a planning-policy entry carrying E001, then saves the document. The PDF
 * checks shell out to pdfinfo, qpdf and pdffonts through run, so those tools must be present on
 * the test machine.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include "commands/store_commands_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "db/temp_folder.hpp"
#include "json/parse.hpp"
#include "output/output_test_util.hpp"
#include "text/csv.hpp"
#include "text/shift_jis.hpp"

namespace harvo::commands {
namespace {

using output::testing::run;
using testing::StartedProgram;

// Builds the expected error reply with the same quoting StartedProgram uses, so escapes in the
// text match the program's own output.
std::string err(const std::string& text) { return "{\"err\":" + StartedProgram::quoted(text) + "}"; }

// Company mode on profile 1 with one store: 山田 (jinjer id E001) works there on the 2nd and 3rd.
class CompanyOutput : public ::testing::Test {
 protected:
  // The staff row is inserted before company_enable, and the assertions that follow require the
  // enabled document to hold exactly one store and exactly one person.
  void SetUp() override {
    ASSERT_TRUE(p.conn().exec("INSERT INTO staff (name, status) VALUES ('山田', 'active')"));
    ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
    auto loaded = company::load_company_state(p.conn());
    ASSERT_TRUE(loaded && *loaded);
    company::Company c = **loaded;
    ASSERT_EQ(c.stores.size(), 1u);
    ASSERT_EQ(c.people.size(), 1u);
    store = c.stores[0].id;
    const std::int64_t person = c.people[0].staff.id;
    // Times are minutes after midnight, so 540–1080 reads as 9:00–18:00 and 600–900 as
    // 10:00–15:00. These are the exact cell texts the CSV test later expects for days 2 and 3.
    // Each break starts at its duty's start.
    for (auto [date, from, to] : {std::tuple{"2026-03-02", 540, 1080}, std::tuple{"2026-03-03", 600, 900}}) {
      company::Duty d;
      // Taking nextId and advancing it gives each duty a fresh id, and the advanced counter is
      // saved with the document.
      d.id = c.nextId++;
      d.personId = person;
      d.storeId = store;
      d.date = date;
      d.label = "日勤";
      d.fromMin = from;
      d.toMin = to;
      d.breakStartMin = from;
      c.duties.push_back(d);
    }
    // The last field, E001, matches the ID in the first column of the CSV test's template row.
    c.planningPolicy.people.push_back({person, "unspecified", false, false, "E001"});
    // Passes back the revision read at load as the expected revision. A failed save prints its
    // error text through saved.error().
    auto saved = company::save_company_state(p.conn(), c, c.revision, "テスト");
    ASSERT_TRUE(saved) << saved.error();
  }

  // The extra argument must begin with a comma. For kind "store", store 1 and no extra, this
  // yields {"year":2026,"month":3,"kind":"store","storeIds":[1],"personId":null}.
  std::string print_args(const std::string& kind, const std::string& extra = "") {
    return R"({"year":2026,"month":3,"kind":")" + kind + R"(","storeIds":[)" + std::to_string(store) +
           R"(],"personId":null)" + extra + "}";
  }

  StartedProgram p;
  testing::TempFolder out;
  std::int64_t store = 0;
};

TEST_F(CompanyOutput, PrintAnswersTheSvgPages) {
  std::string reply = p.call("company_print", print_args("store"));
  ASSERT_TRUE(reply.starts_with("{\"ok\":[")) << reply.substr(0, 300);
  auto v = json::parse(reply);
  ASSERT_TRUE(v);
  const json::Value* pages = v->find("ok");
  ASSERT_TRUE(pages && pages->is_array());
  ASSERT_EQ(pages->as_array().size(), 2u);
  for (const auto& page : pages->as_array()) {
    EXPECT_TRUE(page.as_string().starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1123\" height=\"794\""));
    EXPECT_TRUE(page.as_string().ends_with("</g></svg>"));
  }
  EXPECT_NE(pages->as_array()[0].as_string().find(">山田</text>"), std::string::npos);
  // Month 13 with an empty store list still gets the month text, so the month is checked before
  // the stores.
  EXPECT_EQ(p.call("company_print", R"({"year":2026,"month":13,"kind":"store","storeIds":[],"personId":null})"),
            err("その年月は開けません。「前の月」「次の月」で移動してください。"));
}

TEST_F(CompanyOutput, ExportWritesOnePdfPagePerSvgPage) {
  const auto path = out / "会社.pdf";
  ASSERT_EQ(p.call("company_export", print_args("store", ",\"path\":" + StartedProgram::quoted(path.string()))),
            R"({"ok":null})");
  std::string info = run("pdfinfo '" + path.string() + "' 2>&1");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("842.25 x 595.5 pts (A4)"), std::string::npos) << info;
  // echo $? prints qpdf's exit status; "0\n" means the structural check passed.
  EXPECT_EQ(run("qpdf --check '" + path.string() + "' >/dev/null 2>&1; echo $?"), "0\n");
  EXPECT_NE(run("pdffonts '" + path.string() + "'").find("NotoSansJP"), std::string::npos);

  // The person kind; the file is replaced.
  std::string person_args = R"({"year":2026,"month":3,"kind":"person","storeIds":[],"personId":)" +
                            std::to_string(company::load_company_state(p.conn()).value()->people[0].staff.id) +
                            ",\"path\":" + StartedProgram::quoted(path.string()) + "}";
  // The same path is written again. The page count dropping from 2 to 1 shows the file was
  // replaced, not appended to.
  ASSERT_EQ(p.call("company_export", person_args), R"({"ok":null})");
  EXPECT_NE(run("pdfinfo '" + path.string() + "'").find("Pages:           1"), std::string::npos);

  // Failures: the print's own text, a folder that is not there, the open store's database.
  EXPECT_EQ(p.call("company_export", print_args("x", ",\"path\":\"/tmp/x.pdf\"")),
            err("印刷する表の種類を選んでください"));
  // The parent folder is never created, so the write itself fails.
  std::string missing = (out / "無い" / "a.pdf").string();
  EXPECT_EQ(p.call("company_export", print_args("store", ",\"path\":" + StartedProgram::quoted(missing))),
            err("ファイルが見つかりませんでした。場所を確かめてください。"));
  // Targets the open store's own database file. The refusal, together with the document still
  // loading at the end, shows that file was not overwritten.
  std::string store_file = *p.conn().filename();
  EXPECT_EQ(p.call("company_export", print_args("store", ",\"path\":" + StartedProgram::quoted(store_file))),
            err("その場所には保存できません。別の場所を選んでください。"));
  EXPECT_TRUE(company::load_company_state(p.conn()).has_value());
}

TEST_F(CompanyOutput, JinjerCsvFillsTheTemplateIntoANewFile) {
  // Two fixed columns and then one column per day, 33 in all. The data row below pads 山田 with 31
  // commas so that it also has 33 fields.
  std::string header = "従業員ID,氏名";
  for (int d = 1; d <= 31; ++d) header += "," + std::to_string(d);
  const auto templ = out / "template.csv";
  testing::write_file(templ, text::encode_shift_jis(header + "\r\nE001,山田" + std::string(31, ',') + "\r\n").value());
  // The template's bytes are captured here, so later reads can prove no call changed them.
  const std::string before = testing::read_file(templ);
  auto args = [&](const std::string& t, const std::string& path, std::int64_t store_id) {
    return R"({"year":2026,"month":3,"storeId":)" + std::to_string(store_id) +
           ",\"templatePath\":" + StartedProgram::quoted(t) + ",\"path\":" + StartedProgram::quoted(path) + "}";
  };
  const auto result = out / "OUT.CSV";
  ASSERT_EQ(p.call("company_jinjer_csv", args(templ.string(), result.string(), store)), R"({"ok":null})");
  EXPECT_EQ(testing::read_file(templ), before);
  // Day d sits in column d+1 after the ID and name columns. Day 1 has no duty and reads 休み, while
  // days 2 and 3 carry the fixture's duty times.
  auto rows = text::read_csv(text::decode_shift_jis(testing::read_file(result)).value()).value();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "山田");
  EXPECT_EQ(rows[1][2], "休み");
  EXPECT_EQ(rows[1][3], "9:00,18:00");
  EXPECT_EQ(rows[1][4], "10:00,15:00");

  const std::string other_path = err("元のテンプレートとは別のCSV保存先を選んでください");
  const std::string t = templ.string();
  // The same file under another spelling of its path is refused too: it would replace the template.
  const std::string same_file = (out.path() / "." / "template.csv").string();
  // The template itself, the same file reached through "/./", a non-.csv name, a name ending in a
  // space after .csv, and an empty path all get the same refusal, and the template stays
  // byte-identical.
  for (const std::string& bad : {t, same_file, (out / "a.txt").string(), (out / "a.csv ").string(), std::string()}) {
    EXPECT_EQ(p.call("company_jinjer_csv", args(t, bad, store)), other_path) << bad;
  }
  EXPECT_EQ(testing::read_file(templ), before);
  EXPECT_EQ(p.call("company_jinjer_csv", args((out / "無い.csv").string(), (out / "b.csv").string(), store)),
            err("ジンジャーのCSVテンプレートを選んでください"));
  // A folder given as the template gets the same refusal as a missing file.
  EXPECT_EQ(p.call("company_jinjer_csv", args(out.path().string(), (out / "b.csv").string(), store)),
            err("ジンジャーのCSVテンプレートを選んでください"));
  // A store id outside the company document is refused, and the check below shows no output file
  // was created.
  EXPECT_EQ(p.call("company_jinjer_csv", args(t, (out / "b.csv").string(), store + 1)),
            err("出力する店舗を選んでください"));
  EXPECT_FALSE(std::filesystem::exists(out / "b.csv"));
  EXPECT_EQ(p.call("company_jinjer_csv", args(t, (out / "無い" / "b.csv").string(), store)),
            err("ファイルが見つかりませんでした。場所を確かめてください。"));
}

// A file far larger than any template is refused before it is read: the command answers at
// once and the program's memory does not grow by the file's size.
TEST_F(CompanyOutput, FarTooLargeTemplateIsRefusedUnread) {
  const auto huge = out / "huge.csv";
  {
    // O_CLOEXEC keeps the descriptor from leaking into the shell commands that run launches.
    int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);  // sparse: no disk space used
    ::close(fd);
  }
  const std::string args = R"({"year":2026,"month":3,"storeId":)" + std::to_string(store) +
                           ",\"templatePath\":" + StartedProgram::quoted(huge.string()) +
                           ",\"path\":" + StartedProgram::quoted((out / "b.csv").string()) + "}";
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(p.call("company_jinjer_csv", args), err("テンプレートはジンジャー勤怠から取得したShift_JISのCSVを選んでください"));
  // One second is far below the time needed to read and decode 1 GiB, so a pass means the size
  // check happened first.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // 64 * 1024 kilobytes is a 64 MiB ceiling, well under the 1 GiB file, so loading the file would
  // exceed it.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // kilobytes
  EXPECT_FALSE(std::filesystem::exists(out / "b.csv"));
}

TEST(CompanyOutputModeOff, CommandsAskForCompanyMode) {
  StartedProgram p;
  testing::TempFolder out;
  const std::string off = err("複数店舗の管理を開始してください");
  EXPECT_EQ(p.call("company_print", R"({"year":2026,"month":3,"kind":"store","storeIds":[1],"personId":null})"), off);
  EXPECT_EQ(p.call("company_export",
                   R"({"year":2026,"month":3,"kind":"store","storeIds":[1],"personId":null,"path":"/tmp/x.pdf"})"),
            off);
  // The paths are checked before the mode, the mode before the template.
  EXPECT_EQ(p.call("company_jinjer_csv",
                   R"({"year":2026,"month":3,"storeId":1,"templatePath":"/nowhere.csv","path":"/tmp/x.txt"})"),
            err("元のテンプレートとは別のCSV保存先を選んでください"));
  // Here the .csv path passes the path check, so the mode-off reply comes back even though
  // /nowhere.csv does not exist. With a .txt path, the path refusal wins even though the mode is
  // off.
  EXPECT_EQ(p.call("company_jinjer_csv",
                   R"({"year":2026,"month":3,"storeId":1,"templatePath":"/nowhere.csv","path":"/tmp/x.csv"})"),
            off);
}

}  // namespace
}  // namespace harvo::commands
