/*
 * Tests check_cost_pins on branches exported from real seeded stores. store() renames a fresh
 * store and can lock its costs with a PIN, and each payload's result is compared to the expected
 * refusal text, where empty means it passed.
 */
#include "company/storage/cost_pins.hpp"

#include <gtest/gtest.h>

#include "company/storage/company_fixture.hpp"
#include "db/cost_pin.hpp"
#include "json/parse.hpp"

namespace harvo::company {
namespace {

Branch store(std::int64_t id, const std::string& name, std::optional<std::string> pin, bool locked = true) {
  auto conn = testing::seeded_store();
  EXPECT_TRUE(conn.execute("UPDATE store SET name=?1", name));
  if (locked) {
    EXPECT_TRUE(db::write_cost_lock(conn, true, pin.value_or("")));
  }
  // A store locked this way has its PIN salt and hash cleared, so it is locked with no PIN stored.
  if (locked && !pin) {
    EXPECT_TRUE(conn.exec("UPDATE store SET pin_salt=NULL, pin_hash=NULL"));
  }
  return testing::branch_of(conn, id);
}

TEST(CostPinCheck, NamesTheFirstLockedStoreWhosePinDoesNotOpenIt) {
  Company open;
  open.stores = {store(1, "本店", {}, false), store(2, "二号店", {}, false)};
  EXPECT_TRUE(check_cost_pins(open, json::Value(json::Object{})));

  Company locked;
  locked.stores = {store(1, "本店", "1234"), store(2, "二号店", "5678"), store(3, "三号店", std::nullopt)};
  struct Case {
    const char* payload;
    std::string want;
  };
  // The first locked store, in store order, whose pin is missing, wrong or not a string names the
  // text. A pins value that is not an object fails on the first store. Store 3 passes whether or
  // not a pin is sent for it.
  const Case cases[] = {
      {R"({"pins":{"1":"1234","2":"5678"}})", ""},
      {R"({"pins":{"2":"5678"}})", "本店の暗証番号を確認してください"},
      {R"({"pins":{"1":"1234","2":"0000"}})", "二号店の暗証番号を確認してください"},
      {R"({"pins":{"1":"1234","2":5678}})", "二号店の暗証番号を確認してください"},
      {R"({"pins":["1234","5678"]})", "本店の暗証番号を確認してください"},
      {R"({})", "本店の暗証番号を確認してください"},
      {R"(null)", "本店の暗証番号を確認してください"},
      {R"({"pins":{"1":"1234","2":"5678","3":"x"}})", ""},
  };
  for (const Case& k : cases) {
    auto payload = json::parse(k.payload);
    ASSERT_TRUE(payload) << k.payload;
    auto r = check_cost_pins(locked, *payload);
    EXPECT_EQ(r ? std::string() : r.error(), k.want) << k.payload;
  }
}

}  // namespace
}  // namespace harvo::company
