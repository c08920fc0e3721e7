/*
 * Drives company operations through the company_command call of a started program, then checks the
 * stored document and the history. Each call is stamped with the revision read back from storage
 * just before it, so calls follow one another without a revision conflict.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/store_commands_fixture.hpp"
#include "company/records.hpp"
#include "company/storage/document_store.hpp"
#include "json/parse.hpp"

namespace harvo::company {
namespace {

using harvo::testing::StartedProgram;

// The operations through company_command on profile 1's real store file: each change is saved once
// under its own label, and a change that fails part-way stores nothing.
class OpsThroughTheCommand : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(p.call("company_enable"), R"({"ok":null})"); }

  // Returns the ok value of the reply. Otherwise it returns an empty Value, first copying err into
  // error when a target is given.
  json::Value run(std::string_view op, const std::string& payload, std::string* error = nullptr) {
    std::string args = R"({"op":)" + StartedProgram::quoted(std::string(op)) + R"(,"payload":)" + payload +
                       R"(,"year":2026,"month":4,"revision":)" + std::to_string(document().revision) + "}";
    auto reply = json::parse(p.call("company_command", args));
    EXPECT_TRUE(reply);
    if (const json::Value* ok = reply->find("ok")) return *ok;
    if (error) *error = reply->find("err")->as_string();
    return json::Value();
  }

  Company document() {
    auto loaded = load_company_state(p.conn());
    EXPECT_TRUE(loaded && *loaded);
    return loaded && *loaded ? **loaded : Company{};
  }

  StartedProgram p;
};

TEST_F(OpsThroughTheCommand, SavedOnceWithTheirLabelsOrNotAtAll) {
  json::Value view = run("add_store", R"({"name":"\u3000駅前 ","templateId":1})");
  ASSERT_TRUE(view.is_object());
  // The name arrives with a full-width space before it and an ASCII space after it. Both are
  // trimmed, and the store takes id 2 beside the existing store 1.
  EXPECT_EQ(*view.find("revision"), json::Value(2));
  Company doc = document();
  ASSERT_EQ(doc.stores.size(), 2u);
  EXPECT_EQ(doc.stores[1].id, 2);
  EXPECT_EQ(doc.stores[1].name, "駅前");
  EXPECT_EQ(list_company_history(p.conn())->at(0).label, "店舗を追加");

  // The third name fails: the two before it are not kept.
  std::string error;
  run("bulk_people", R"({"names":["青木","石井","\u3000"],"storeId":2,"templateId":null})", &error);
  EXPECT_EQ(error, "職員名は1〜80文字で入力してください");
  doc = document();
  EXPECT_EQ(doc.revision, 2);
  EXPECT_TRUE(doc.people.empty());
  EXPECT_TRUE(doc.sources.empty());

  view = run("bulk_people", R"({"names":["青木","石井"],"storeId":2,"templateId":null})");
  ASSERT_TRUE(view.is_object());
  doc = document();
  EXPECT_EQ(doc.revision, 3);
  ASSERT_EQ(doc.people.size(), 2u);
  // Two names placed in store 2 give two people and two source links, at revision 3.
  EXPECT_EQ(doc.sources.size(), 2u);
  EXPECT_EQ(list_company_history(p.conn())->at(0).label, "名簿をまとめて登録");

  view = run("carry", R"({"storeIds":[1,2]})");
  ASSERT_TRUE(view.is_object());
  // Carry's notice reaches the caller as a field of the returned view.
  EXPECT_EQ(*view.find("notice"), json::Value("同じ日付に写しました。条件に合わない勤務は0件見送りました。"));
  EXPECT_EQ(list_company_history(p.conn())->at(0).label, "前月の配置を写す");
}

}  // namespace
}  // namespace harvo::company
