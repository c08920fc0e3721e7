#pragma once

// Turning the separate store profiles into one company document: each profile's database is
// copied to its backup folder first, then its tables, staff, shifts and wishes are taken over.
// The profiles are only read; the one write is the first save into profile 1's database.

#include <filesystem>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

inline constexpr std::string_view kStartNoStaff = "勤務の職員を見つけられません";
inline constexpr std::string_view kStartNoPattern = "勤務パターンを見つけられません";
inline constexpr std::string_view kStartNoFrom = "勤務の開始時刻がありません";
inline constexpr std::string_view kStartNoTo = "勤務の終了時刻がありません";
inline constexpr std::string_view kStartNoWishStaff = "希望の職員を見つけられません";

// `profile1` is the open connection of store profile 1. Does nothing when company mode is on.
// Selecting the profile and keeping the connection are the caller's.
Outcome<void> start_company_mode(db::Connection& profile1, const std::filesystem::path& data_dir);

}  // namespace harvo::company
