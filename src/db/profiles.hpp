#pragma once

// Store profiles: one shop per profile, each with its own store database. The registry
// "stores.sqlite" in the data folder lists them and remembers the selected one. Profile 1 lives
// in the data folder itself, profile n in stores/<n>.
//
// Every operation answers its result or an error text: one of the Japanese sentences below, or
// the database's or system's own message (callers turn those into the user's text).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "db/open_store.hpp"
#include "db/step_hook.hpp"
#include "expected.hpp"
#include "json/write.hpp"

namespace harvo::db {

// A failure carries its error value (the registry's or the store's, or one of the texts below),
// from which the commands tell it in the user's words: a store whose place cannot be reached now is
// told so, never as a place the user chose.
template <class T>
using ProfileResult = Expected<T, Error>;

inline constexpr std::string_view kProfileNotFound = "その店舗は見つかりませんでした";
inline constexpr std::string_view kProfileUnreadable = "店舗のデータを読み込めませんでした。現在の店舗はそのままです";
inline constexpr std::string_view kProfileTooNew = "この店舗は新しい版で作られています。ソフトを更新してください";
inline constexpr std::string_view kProfileNameLength = "店舗名を1〜80文字で入力してください";
inline constexpr std::string_view kProfileFolderTaken =
    "店舗の追加を完了できませんでした。データを残しているため、窓口にご連絡ください";

struct StoreProfile {
  std::int64_t id = 0;
  std::string name;
};
void write(json::Writer& w, const StoreProfile& p);

struct StoreProfileList {
  std::int64_t active_id = 0;
  std::vector<StoreProfile> stores;
};
void write(json::Writer& w, const StoreProfileList& l);

// Opens "stores.sqlite" (created and seeded when missing).
ProfileResult<Connection> open_store_registry(const std::filesystem::path& data_dir);

std::filesystem::path profile_dir(const std::filesystem::path& data_dir, std::int64_t id);

ProfileResult<std::int64_t> current_profile_id(const std::filesystem::path& data_dir);
// Selects a registered profile; an unknown id changes nothing and answers kProfileNotFound.
ProfileResult<void> select_profile(const std::filesystem::path& data_dir, std::int64_t id);
ProfileResult<void> rename_current_profile(const std::filesystem::path& data_dir, std::string_view name);
ProfileResult<StoreProfileList> read_store_profiles(const std::filesystem::path& data_dir);

// The profile's store database, upgraded to the current schema (with a copy of an older one
// first), after bringing back a store that an interrupted swap left aside. A missing file is
// never created. A store this user may read but not write is shown as it lies (status readonly,
// with its cause), as start-up shows the first store; one that cannot be read, another program
// holds, or a newer release wrote is refused.
ProfileResult<OpenedStore> open_store_profile(const std::filesystem::path& data_dir, std::int64_t id);

// Registers a new profile with a fresh, named store database; answers its id. `source` is the
// database of profile 1, whose update-check choice the new store inherits. The store is made in a
// working folder beside its place and takes the profile's folder name only once the registry
// names it, so a failure or a kill at any moment leaves no folder under an unregistered number;
// what a kill left in the working folder is removed by the next add of that number, or put in
// place when the profile is opened. A folder that is already there under the new number is never
// touched and answers kProfileFolderTaken.
ProfileResult<std::int64_t> add_store_profile(const std::filesystem::path& data_dir, std::string_view name,
                                              Connection& source);

ProfileResult<void> init_new_store_db(const std::filesystem::path& folder, std::string_view name, Connection& source);

// The points of adding a profile at which tests stop the process, to show that a kill there
// blocks no later add and loses nothing.
enum class AddStep {
  numbered,     // the registry's new row is written, not yet committed
  folder_made,  // the working folder is there, empty
  store_made,   // the new store is whole in the working folder
  registered,   // the registry's new row is committed
  placed,       // the working folder carries the profile's folder name
};
inline constexpr std::array kAddSteps{AddStep::numbered, AddStep::folder_made, AddStep::store_made,
                                      AddStep::registered, AddStep::placed};

}  // namespace harvo::db
