#pragma once

// A copy of ours as a user chooses one: made with make_backup by a program of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/store_commands_fixture.hpp"

namespace harvo::testing {

// A copy made with make_backup, as `folder`/made.hrvbk, by a program whose store holds the rows
// `sql` adds.
inline std::filesystem::path made_copy(const std::filesystem::path& folder, const std::string& sql = "") {
  const std::filesystem::path made = folder / "made.hrvbk";
  StartedProgram source;
  EXPECT_TRUE(source.conn().exec(sql));
  EXPECT_EQ(source.call("make_backup", "{\"path\":" + StartedProgram::quoted(made.string()) + "}"), R"({"ok":null})");
  return made;
}

}  // namespace harvo::testing
