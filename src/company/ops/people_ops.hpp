#pragma once

// Company operations on people: save one person, register a list of names, fold two registrations
// of one human being into one, and set wages behind the stores' cost PINs.

#include <string_view>

#include "company/commands/operation.hpp"

namespace harvo::company {

inline constexpr std::string_view kSavePersonLabel = "職員の条件を変更";
inline constexpr std::string_view kBulkPeopleLabel = "名簿をまとめて登録";
inline constexpr std::string_view kMergePeopleLabel = "同じ職員として統合";
inline constexpr std::string_view kWagesLabel = "人件費の設定を変更";

inline constexpr std::string_view kSavePersonMissing = "その職員が見つかりません";
inline constexpr std::string_view kBulkCount = "1回に登録できる名簿は1〜300人です";
inline constexpr std::string_view kBulkTemplateMissing = "コピー元の職員が見つかりません";
inline constexpr std::string_view kMergeSame = "別々の登録を2つ選んでください";
inline constexpr std::string_view kMergeRemoveMissing = "まとめる職員が見つかりません";
inline constexpr std::string_view kMergeKeepMissing = "残す職員が見つかりません";
inline constexpr std::string_view kWagesPersonMissing = "職員を選んでください";
inline constexpr std::string_view kWagesRange = "金額は0〜1億円の整数で入力してください";

Outcome<Changed> save_person_op(OpContext& ctx);
Outcome<Changed> bulk_people_op(OpContext& ctx);
Outcome<Changed> merge_people_op(OpContext& ctx);
Outcome<Changed> wages_op(OpContext& ctx);

}  // namespace harvo::company
