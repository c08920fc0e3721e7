#include <gtest/gtest.h>

#include <string>

#include "company/records.hpp"
#include "company/storage/company_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "company/view/company_view.hpp"
#include "db/store_file.hpp"

namespace harvo::company {
namespace {

using testing::branch_of;
using testing::seeded_store;
using testing::StoreFile;

// The view reads each store's details from the copy its plan input was built from: every store
// must come out of its own tables, in the document's order (here not the order of the ids).
TEST(CompanyViewStores, EachStoreShowsItsOwnTablesInDocumentOrder) {
  Company c;
  c.format = 2;
  c.nextId = 1;
  c.actualDays.emplace();
  auto north = seeded_store(
      "UPDATE store SET name='北口'; UPDATE shift_pattern SET name='北の早番' WHERE id=1;"
      "INSERT INTO calendar_day(date,kind,note) VALUES('2026-04-03','busy','');"
      "INSERT INTO shift_pattern(name,start_min,end_min,break_min,sort_order) VALUES('北の夜',1080,1320,0,9);");
  auto main_store = seeded_store("UPDATE store SET name='本店';");
  c.stores = {branch_of(north, 7), branch_of(main_store, 2)};
  c.stores[0].name = "北口";
  c.stores[1].name = "本店";

  StoreFile f;
  ASSERT_TRUE(save_company_state(f.conn, c, 0, kCompanyStartLabel));
  auto view = build_company_view(f.conn, 2026, 4);
  ASSERT_TRUE(view) << view.error();
  ASSERT_EQ(view->stores.size(), 2u);
  const StoreDetail& first = view->stores[0];
  const StoreDetail& second = view->stores[1];
  EXPECT_EQ(first.id, 7);
  EXPECT_EQ(first.store.name, "北口");
  EXPECT_EQ(first.patterns.at(0).name, "北の早番");
  EXPECT_EQ(first.patterns.size(), 4u);
  ASSERT_EQ(first.calendar.size(), 1u);
  EXPECT_EQ(second.id, 2);
  EXPECT_EQ(second.store.name, "本店");
  EXPECT_EQ(second.patterns.size(), 3u);
  EXPECT_NE(second.patterns.at(0).name, "北の早番");
  EXPECT_TRUE(second.calendar.empty());
}

}  // namespace
}  // namespace harvo::company
