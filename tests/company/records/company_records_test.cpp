/*
 * Checks the starting values of a default-built Company and a default PersonProfile; the exact
 * default text written in the document test also rests on these values.
 */
#include <gtest/gtest.h>

#include "company/records.hpp"

namespace harvo::company {
namespace {

TEST(CompanyRecords, NewDocumentStartsInTheFirstFormatWithThirtyMinutesOfTravel) {
  const Company c;
  EXPECT_EQ(c.format, 1);
  EXPECT_EQ(c.revision, 0);
  EXPECT_EQ(c.nextId, 1);
  EXPECT_EQ(c.defaultTravelMinutes, 30);
  EXPECT_FALSE(c.actualDays.has_value());
  EXPECT_EQ(c.planningPolicy, PlanningPolicy{});
  EXPECT_EQ(PersonProfile{}.grade, "unspecified");
}

}  // namespace
}  // namespace harvo::company
