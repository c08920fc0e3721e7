// Where the store lies at start-up and what stands at its names: each case a data folder as a user
// may leave it, started for real. What start-up answers (the trouble and its cause, the store it
// opened), what it moved where, and the bytes of every file linked in from elsewhere, first while
// the trouble lasts and then at the start after it has passed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <any>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "commands/dispatcher.hpp"
#include "commands/read_only_refusals.hpp"
#include "db/child_process.hpp"
#include "db/fresh_store.hpp"
#include "db/log_files.hpp"
#include "db/open_store.hpp"
#include "db/other_program.hpp"
#include "db/profiles.hpp"
#include "db/set_aside.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "files/dropping_share.hpp"
#include "files/failing_reads.hpp"
#include "files/folder.hpp"
#include "files/folder_watcher.hpp"
#include "files/mode_blind_disk.hpp"
#include "files/read_only_mount.hpp"
#include "files/small_disk.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "output/workbook_reader.hpp"
#include "startup/startup.hpp"
#include "text/text_pattern.hpp"

namespace harvo::startup {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using testing::damage;

const Names kFourPeople{"佐藤", "鈴木", "高橋", "田中"};

// A data folder and, beside it, what lies elsewhere: another disk, a user's documents, another
// profile's store, and a folder where the user saves what the program writes out.
struct Place {
  fs::path root;
  // What the case made that must live as long as it does (a disk mounted for it).
  std::any made;
  fs::path data() const { return root / "data"; }
  fs::path elsewhere() const { return root / "elsewhere"; }
  fs::path saves() const { return root / "saves"; }
};

// The month whose shifts the stores of four hold: two days for each of them.
constexpr const char* kShiftMonth = R"("year":2026,"month":1)";
constexpr int kShiftsOfFour = 8;

void make_store_of_four(const fs::path& file) {
  fs::create_directories(file.parent_path());
  auto conn = db::open_and_migrate(file);
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("INSERT INTO staff (name) VALUES ('佐藤'), ('鈴木'), ('高橋'), ('田中')"));
  ASSERT_TRUE(conn->exec("INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) "
                         "SELECT staff.id, day.date, 'pattern', (SELECT MIN(id) FROM shift_pattern) FROM staff, "
                         "(SELECT '2026-01-05' AS date UNION ALL SELECT '2026-01-06') AS day"));
}

// The profile registry that every start since the first keeps in the data folder.
void make_registry(const fs::path& data) { ASSERT_TRUE(db::read_store_profiles(data)); }

// A store of four whose last person and the month's shifts lie in its log beside it: the program
// that saved them was killed before it folded the log in.
void make_store_of_four_in_its_log(const fs::path& file) {
  fs::create_directories(file.parent_path());
  {
    auto conn = db::open_and_migrate(file);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec("INSERT INTO staff (name) VALUES ('佐藤'), ('鈴木'), ('高橋')"));
  }
  ASSERT_TRUE(testing::write_then_die(
      file, "INSERT INTO staff (name) VALUES ('田中');"
            "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) "
            "SELECT staff.id, day.date, 'pattern', (SELECT MIN(id) FROM shift_pattern) FROM staff, "
            "(SELECT '2026-01-05' AS date UNION ALL SELECT '2026-01-06') AS day"));
  ASSERT_GT(fs::file_size(db::wal_path(file)), 0u);
}

// A store of four on a share of elsewhere's, its connection dropped, and the store's name a link
// to it there.
std::optional<std::any> link_to_a_dropped_share(const Place& p) {
  make_store_of_four(p.elsewhere() / "server" / "shift.db");
  fs::create_directories(p.elsewhere() / "share");
  auto share = std::make_shared<testing::DroppingShare>(p.elsewhere() / "server", p.elsewhere() / "share");
  if (!share->connected()) return std::nullopt;
  share->drop();
  fs::create_directories(p.data());
  fs::create_symlink(p.elsewhere() / "share" / "shift.db", p.data() / "shift.db");
  return std::any(share);
}

std::string quoted(const std::string& text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

Names people_of(db::Connection& conn) {
  auto names = conn.query_list("SELECT name FROM staff ORDER BY id", [](const db::Statement& s) { return s.text(0); });
  return names ? *names : Names{"<unreadable>"};
}

// What the user does with a store shown as it lies, through the commands as the page calls them,
// in one line: what the start's trouble, its cause and the store's state answer, the month's shifts
// stored, the month's workbook saved in `saves` (the people of the store found in it), a copy of
// the store saved there (its people), and what a change answers.
std::string use_of_shown_store(Started& started, const fs::path& saves) {
  commands::Services services;
  services.db = started.db.get();
  services.data_dir = &started.data_dir;
  services.trouble = &started.trouble;
  const commands::Dispatcher dispatcher;
  const auto call = [&](std::string_view name, const std::string& args) {
    auto parsed = json::parse(args);
    return parsed ? commands::reply_json(dispatcher.invoke(name, *parsed, services)) : "<args>";
  };
  std::string out = call("startup_trouble", "{}") + " " + call("startup_trouble_cause", "{}") + " " +
                    call("store_read_only", "{}");
  const std::string shifts = call("list_assignments", std::string("{") + kShiftMonth + "}");
  std::size_t count = 0;
  for (std::size_t at = 0; (at = shifts.find(R"("staffId")", at)) != std::string::npos; ++at) ++count;
  out += " | " + std::to_string(count) + " shifts";

  const fs::path book = saves / "month.xlsx";
  const std::string exported = call("export_shift", std::string("{") + kShiftMonth + R"(,"kind":"excel","path":)" +
                                                        quoted(book.string()) + "}");
  out += " | workbook" + std::string(exported.starts_with(R"({"ok":)") ? "" : " " + exported);
  if (fs::exists(book)) {
    const auto cells = output::testing::open_workbook(testing::read_file(book)).cells;
    for (const std::string& name : kFourPeople) {
      if (std::any_of(cells.begin(), cells.end(), [&](const auto& c) { return c.second.find(name) != std::string::npos; }))
        out += " " + name;
    }
  }

  const fs::path copy = saves / "copy.hrvbk";
  out += " | copy " + call("make_backup", R"({"path":)" + quoted(copy.string()) + "}");
  if (auto copied = db::Connection::open(copy, db::OpenMode::read_only)) {
    for (const std::string& name : people_of(*copied)) out += " " + name;
  }
  return out + " | " + call("add_role", R"({"name":"レジ"})");
}

// What a start answered, in one line: the trouble, its cause, whether it opened a file, showed the
// store as it lies or an empty stand-in, and the people of the store it opened; for a store shown
// as it lies, what the user then does with it.
std::string start_and_tell(const fs::path& data, const fs::path& saves) {
  auto started = run_startup(data);
  if (!started) return "failed: " + started.error();
  db::Connection& conn = started->db->conn;
  const char* on = conn.filename() ? "file" : conn.write_refusal() ? "shown" : "memory";
  std::string people;
  for (const std::string& name : people_of(conn)) people += " " + name;
  std::string out = started->trouble.trouble.value_or("-") + " " + started->trouble.cause.value_or("-") + " " + on + people;
  if (conn.write_refusal()) out += " | " + use_of_shown_store(*started, saves);
  return out;
}
std::string start_and_tell(const fs::path& data) { return start_and_tell(data, data.parent_path() / "saves"); }

std::string start_as_another_user(const fs::path& data) {
  return testing::text_as_another_user([&] { return start_and_tell(data); })
      .value_or("no start: not become the other user, or died");
}

std::string told(const std::string& trouble, const std::string& cause, bool on_file, const Names& people) {
  std::string out = trouble + " " + cause + " " + (on_file ? "file" : "memory");
  for (const std::string& name : people) out += " " + name;
  return out;
}

// A store that could be read but not written, shown as it lies: its people, the trouble and its
// cause, the month's shifts, a workbook and a copy saved elsewhere holding its people, and a
// change refused in the cause's words.
std::string shown(const std::string& cause, const Names& people) {
  std::string out = "readonly " + cause + " shown";
  for (const std::string& name : people) out += " " + name;
  out += R"( | {"ok":"readonly"} {"ok":")" + cause + R"("} {"ok":true} | )" + std::to_string(kShiftsOfFour) +
         " shifts | workbook";
  for (const std::string& name : kFourPeople) out += " " + name;
  out += R"( | copy {"ok":null})";
  for (const std::string& name : people) out += " " + name;
  return out + " | " + testing::read_only_refusal(cause);
}

// Everything at the top of a folder: its kind and its content (a file's bytes, a link's target).
struct Entry {
  fs::file_type type;
  std::string content;
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Listing = std::map<std::string, Entry>;

// The registry and the day's copies are start-up's own business.
Listing listing(const fs::path& dir) {
  Listing out;
  for (const std::string& name : testing::names_in(dir)) {
    if (name == "backup" || name.starts_with("stores.sqlite")) continue;
    const fs::path p = dir / name;
    const fs::file_type type = fs::symlink_status(p).type();
    std::string content;
    if (type == fs::file_type::regular) content = testing::read_file(p);
    if (type == fs::file_type::symlink) content = fs::read_symlink(p).string();
    out.emplace(name, Entry{type, content});
  }
  return out;
}

const std::string kStoreAside = "shift-よめませんでした-" + testing::kStampPattern + R"((-[0-9]+)?\.db)";

// What one start must answer and do.
struct Expect {
  std::string told;
  // Names of the data folder that go aside, and a pattern of the names they go to.
  std::vector<std::pair<std::string, std::string>> moved;
};

struct Case {
  const char* what;
  // Makes the case, answering what must live as long as it does (a disk mounted for it); nothing
  // when this system cannot make it (no right to mount, or to act as another user).
  std::function<std::optional<std::any>(const Place&)> make;
  Expect during;
  // What ends the trouble (the disk mounted again, room made), and the next start.
  std::function<void(const Place&)> end = nullptr;
  Expect after = {};
  bool another_user = false;  // started as another user than the files' (root sees every file)
  // Files (by their path below the root) that must keep their bytes.
  std::vector<std::string> kept = {};
  // Held while the trouble lasts (a disk that fails its reads).
  std::function<std::any(const Place&)> hold = nullptr;
};

// Starts the data folder and checks the answer, the moves, and that nothing else of the data
// folder changed: what was there stays as it was, but for the files of a store that opened.
void check_start(const Case& c, const Place& place, bool during) {
  SCOPED_TRACE(std::string(c.what) + (during ? ", while the trouble lasts" : ", once it has passed"));
  const Expect& expect = during ? c.during : c.after;
  const Listing before = listing(place.data());
  std::map<std::string, std::string> kept;
  for (const std::string& k : c.kept) kept[k] = testing::read_file(place.root / k);

  std::string answer;
  std::mutex made_lock;
  Names made;
  {
    std::any held = during && c.hold ? c.hold(place) : std::any();
    // Every name that appears in the data folder while the program starts and is used, even for a
    // moment.
    testing::FolderWatcher watcher(place.data(), [&](const fs::path&, const std::string& name) {
      std::lock_guard lock(made_lock);
      made.push_back(name);
    });
    answer = c.another_user ? start_as_another_user(place.data()) : start_and_tell(place.data());
    // The watcher reads what the system told it of the last moments too.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(answer, expect.told);
  const bool opened_file = answer.find(" file") != std::string::npos;
  // A store shown as it lies is read with nothing made beside it.
  if (answer.find(" shown") != std::string::npos) {
    EXPECT_EQ(made, Names{});
  }

  Listing after = listing(place.data());
  for (const auto& [from, to] : expect.moved) {
    ASSERT_TRUE(before.contains(from)) << from;
    const testing::Pattern pattern(to);
    int found = 0;
    for (auto it = after.begin(); it != after.end();) {
      if (pattern.matches_whole(it->first) && it->second == before.at(from)) {
        ++found;
        it = after.erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_EQ(found, 1) << from << " -> " << to;
  }
  const auto store_file = [](const std::string& name) { return name == "shift.db" || name.starts_with("shift.db-"); };
  for (const auto& [name, entry] : before) {
    const bool moved =
        std::any_of(expect.moved.begin(), expect.moved.end(), [&](const auto& m) { return m.first == name; });
    if (moved || (opened_file && store_file(name))) continue;
    EXPECT_TRUE(after.contains(name) && after.at(name) == entry) << name << " changed";
  }
  for (const auto& [name, entry] : after) {
    EXPECT_TRUE(before.contains(name) || (opened_file && store_file(name))) << name << " is new";
  }
  for (const auto& [k, bytes] : kept) EXPECT_TRUE(testing::read_file(place.root / k) == bytes) << k << " changed";
}

// A user's document elsewhere, of some pages, with a second name at `at`.
void link_a_document(const Place& p, const fs::path& at) {
  fs::create_directories(p.elsewhere());
  std::string document;
  for (int i = 0; document.size() < 80 * 1024; ++i) document += "見積書 " + std::to_string(i) + "\n";
  testing::write_file(p.elsewhere() / "見積書.txt", document);
  fs::create_hard_link(p.elsewhere() / "見積書.txt", at);
}

// A chain of `links` links in `folder`, the last leading to `to`; answers the first.
fs::path chain_of_links(const fs::path& folder, int links, const fs::path& to) {
  fs::create_directories(folder);
  fs::path next = to;
  for (int i = 0; i < links; ++i) {
    const fs::path link = folder / ("link-" + std::to_string(i));
    fs::create_symlink(next, link);
    next = link;
  }
  return next;
}

// A store elsewhere, reached from the store's name through a chain of `links` links.
std::function<std::optional<std::any>(const Place&)> store_through_links(int links) {
  return [links](const Place& p) -> std::optional<std::any> {
    make_store_of_four(p.elsewhere() / "store" / "shift.db");
    fs::create_directories(p.data());
    fs::create_symlink(chain_of_links(p.elsewhere() / "links", links - 1, p.elsewhere() / "store" / "shift.db"),
                       p.data() / "shift.db");
    return std::any();
  };
}

// The store's name a link to what `make` puts elsewhere under `name`.
std::function<std::optional<std::any>(const Place&)> link_to(
    std::string name, std::function<void(const Place&, const fs::path& at)> make) {
  return [name, make](const Place& p) -> std::optional<std::any> {
    fs::create_directories(p.data());
    fs::create_directories(p.elsewhere());
    make(p, p.elsewhere() / name);
    fs::create_symlink(p.elsewhere() / name, p.data() / "shift.db");
    return std::any();
  };
}

void give_to_another_user(const fs::path& p) {
  ASSERT_EQ(::chown(p.c_str(), testing::kAnotherUser, testing::kAnotherGroup), 0) << p;
}

// The data folder and the store as another user's, who starts the program, the root of the test
// open to them, and then what `then` makes of it. Not made without the right to act as another
// user.
std::function<std::optional<std::any>(const Place&)> store_of_another_user(std::function<void(const Place&)> then) {
  return [then](const Place& place) -> std::optional<std::any> {
    if (!testing::may_act_as_another_user()) return std::nullopt;
    ::chmod(place.root.c_str(), 0755);
    make_store_of_four(place.data() / "shift.db");
    make_registry(place.data());
    for (const fs::path& p : {place.data(), place.data() / "shift.db", place.data() / "stores.sqlite"}) {
      give_to_another_user(p);
    }
    then(place);
    return std::any();
  };
}

const Names kSevenPeople{"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本"};

// Three more people saved (each answered) by a run of the program that is then killed, as a crash
// or a power cut ends it: they are in the store's log alone, never folded into its file. The
// store is the selected profile's, in `store_folder`.
void save_three_then_die(const fs::path& data, const fs::path& store_folder) {
  EXPECT_TRUE(testing::killed_in_child([&] {
    auto started = run_startup(data);
    if (!started) return;
    for (const std::string name : {"伊藤", "渡辺", "山本"}) {
      if (!started->db->conn.execute("INSERT INTO staff (name) VALUES (?1)", name)) return;
    }
    std::raise(SIGKILL);
  }));
  ASSERT_GT(fs::file_size(db::wal_path(store_folder / "shift.db")), 0u);
}
void save_three_then_die(const fs::path& data) { save_three_then_die(data, data); }

// A snapshot in `snapshot` of the store's log in `data`, made with hard links, as `cp -al` of the
// data folder or a backup tool that links the live folder makes one; answers its name there.
fs::path snapshot_of_log(const fs::path& data, const fs::path& snapshot) {
  fs::create_directories(snapshot);
  fs::create_hard_link(data / "shift.db-wal", snapshot / "shift.db-wal");
  return snapshot / "shift.db-wal";
}

// A small disk mounted at the data folder, `make` run on it, and the disk then filled; not made
// without the right to mount.
std::function<std::optional<std::any>(const Place&)> full_disk_with(std::function<void(const Place&)> make) {
  return [make](const Place& p) -> std::optional<std::any> {
    fs::create_directories(p.data());
    auto disk = std::make_shared<testing::SmallDisk>(p.data(), 2 << 20);
    if (!disk->mounted()) return std::nullopt;
    make(p);
    testing::fill_disk(p.data() / "ballast");
    return std::any(disk);
  };
}

void make_room(const Place& p) { fs::remove(p.data() / "ballast"); }

// `make` run on the data folder, which a case then holds read-only while its trouble lasts, as a
// write-protected stick or a share mounted read-only is; not made without the right to mount.
std::function<std::optional<std::any>(const Place&)> read_only_disk_with(std::function<void(const Place&)> make) {
  return [make](const Place& p) -> std::optional<std::any> {
    make(p);
    if (!testing::ReadOnlyMount(p.data()).read_only()) return std::nullopt;
    return std::any();
  };
}
std::any hold_read_only(const Place& p) { return std::make_shared<testing::ReadOnlyMount>(p.data()); }

std::vector<Case> start_up_cases() {
  const Expect four_opened{told("-", "-", true, kFourPeople)};
  const Expect unreachable{told("readonly", "unreachable", false, {})};
  const Expect rights{told("readonly", "rights", false, {})};
  const Expect set_aside{told("broken", "-", true, {}), {{"shift.db", kStoreAside}}};
  return {
      {"a link to a store on a disk that is not mounted",
       [](const Place& p) {
         make_store_of_four(p.elsewhere() / "unplugged" / "shift.db");
         fs::create_directories(p.data());
         fs::create_symlink(p.elsewhere() / "disk" / "shift.db", p.data() / "shift.db");
         return std::any();
       },
       unreachable, [](const Place& p) { fs::rename(p.elsewhere() / "unplugged", p.elsewhere() / "disk"); },
       four_opened},
      {"a chain of links to a mount point whose disk is not mounted",
       [](const Place& p) {
         make_store_of_four(p.elsewhere() / "unplugged" / "shift.db");
         fs::create_directories(p.elsewhere() / "disk");
         fs::create_directories(p.data());
         fs::create_symlink(chain_of_links(p.elsewhere() / "links", 3, p.elsewhere() / "disk" / "shift.db"),
                            p.data() / "shift.db");
         return std::any();
       },
       unreachable,
       [](const Place& p) {
         fs::rename(p.elsewhere() / "unplugged" / "shift.db", p.elsewhere() / "disk" / "shift.db");
       },
       four_opened},
      // More than the system follows, fewer than SQLite does.
      {"a chain of 41 links to a store", store_through_links(41), four_opened},
      {"a chain of links longer than SQLite follows, to a store", store_through_links(301), unreachable},
      {"a loop of links",
       link_to("back", [](const Place& p, const fs::path& at) { fs::create_symlink(p.data() / "shift.db", at); }),
       set_aside},
      // Each turn round it leaves more to follow: a loop all the same, however long SQLite would try.
      {"a link into itself",
       [](const Place& p) {
         fs::create_directories(p.data());
         fs::create_symlink("shift.db/x", p.data() / "shift.db");
         return std::any();
       },
       set_aside},
      // The link stays where it is: the store comes back with the share.
      {"a link to a store on a network share whose connection dropped", link_to_a_dropped_share, unreachable,
       [](const Place& p) { ASSERT_TRUE(std::any_cast<std::shared_ptr<testing::DroppingShare>>(p.made)->reconnect()); },
       four_opened},
      {"a link to a FIFO",
       link_to("fifo", [](const Place&, const fs::path& at) { EXPECT_EQ(::mkfifo(at.c_str(), 0644), 0); }), set_aside},
      {"a link to a folder", link_to("folder", [](const Place&, const fs::path& at) { fs::create_directory(at); }),
       set_aside},
      {"a second name of a user's document at the log's index",
       [](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         link_a_document(p, p.data() / "shift.db-shm");
         return std::any();
       },
       four_opened, nullptr, {}, false, {"elsewhere/見積書.txt"}},
      {"a second name of another profile's store at the log's index",
       [](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         testing::make_store_file(p.elsewhere() / "stores" / "2" / "shift.db", 14,
                                  "INSERT INTO staff (name) VALUES ('二号店の人')");
         fs::create_hard_link(p.elsewhere() / "stores" / "2" / "shift.db", p.data() / "shift.db-shm");
         return std::any();
       },
       four_opened, nullptr, {}, false, {"elsewhere/stores/2/shift.db"}},
      {"a second name of another store's log, a committed row in it, at the log's name",
       [](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         fs::create_directories(p.elsewhere() / "other");
         testing::make_store_with_log(p.elsewhere() / "other" / "shift.db");
         fs::create_hard_link(p.elsewhere() / "other" / "shift.db-wal", p.data() / "shift.db-wal");
         return std::any();
       },
       // Read as the store's own, as a copy of it would be: nothing tells the two apart.
       {told("-", "-", true, {"前の人", "ログの人"})}, nullptr, {}, false,
       {"elsewhere/other/shift.db", "elsewhere/other/shift.db-wal"}},
      {"a damaged store",
       [](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         damage(p.data() / "shift.db");
         return std::any();
       },
       set_aside},
      {"a damaged store on a full disk",
       full_disk_with([](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         damage(p.data() / "shift.db");
       }),
       {told("readonly", "full", false, {})}, make_room, set_aside},
      // The store is read as it lies, its log's saves with it, and nothing is written beside it.
      {"our log with a second name, its saves in it, on a full disk",
       full_disk_with([](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         make_registry(p.data());
         save_three_then_die(p.data());
         snapshot_of_log(p.data(), p.data() / "snapshot");
       }),
       {shown("full", kSevenPeople)}, make_room, {told("-", "-", true, kSevenPeople)}, false,
       {"data/snapshot/shift.db-wal"}},
      {"our log with a second name, its saves in it, on a read-only disk",
       read_only_disk_with([](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         make_registry(p.data());
         save_three_then_die(p.data());
         snapshot_of_log(p.data(), p.data() / "snapshot");
       }),
       {shown("not_writable", kSevenPeople)}, [](const Place&) {}, {told("-", "-", true, kSevenPeople)}, false,
       {"data/snapshot/shift.db-wal"}, hold_read_only},
      {"a first start on a full disk", full_disk_with([](const Place&) {}),
       {told("readonly", "first_start", false, {})}, make_room, {told("-", "-", true, {})}},
      {"our store at mode 0000",
       store_of_another_user([](const Place& p) { fs::permissions(p.data() / "shift.db", fs::perms::none); }), rights, [](const Place& p) { fs::permissions(p.data() / "shift.db", fs::perms(0644)); }, four_opened, true},
      {"our store owned by another user",
       store_of_another_user([](const Place& p) {
         EXPECT_EQ(::chown((p.data() / "shift.db").c_str(), 0, 0), 0);
         fs::permissions(p.data() / "shift.db", fs::perms(0600));
       }),
       rights, [](const Place& p) { give_to_another_user(p.data() / "shift.db"); }, four_opened, true},
      // As after a start as the administrator: the user may read the store, but not write it.
      {"our store left as the administrator's",
       store_of_another_user([](const Place& p) {
         EXPECT_EQ(::chown((p.data() / "shift.db").c_str(), 0, 0), 0);
         fs::permissions(p.data() / "shift.db", fs::perms(0644));
       }),
       {shown("rights", kFourPeople)}, [](const Place& p) { give_to_another_user(p.data() / "shift.db"); },
       four_opened, true},
      {"our store set read-only by its user",
       store_of_another_user([](const Place& p) { fs::permissions(p.data() / "shift.db", fs::perms(0444)); }),
       {shown("rights", kFourPeople)}, [](const Place& p) { fs::permissions(p.data() / "shift.db", fs::perms(0644)); },
       four_opened, true},
      // Whose the system says a file is tells nothing: what it lets the user do does.
      {"our store on a share that shows every file as another's, open to everyone",
       [](const Place& p) -> std::optional<std::any> {
         if (!testing::may_act_as_another_user()) return std::nullopt;
         ::chmod(p.root.c_str(), 0755);
         make_store_of_four(p.elsewhere() / "server" / "shift.db");
         fs::create_directories(p.data());
         auto share = std::make_shared<testing::ModeBlindDisk>(p.elsewhere() / "server", p.data(), "0777");
         if (!share->mounted()) return std::nullopt;
         return std::any(share);
       },
       four_opened, nullptr, {}, true},
      // A write-protected stick, or a share mounted read-only: after an unclean end, and after a
      // clean one.
      {"a store with its log on a read-only disk",
       read_only_disk_with([](const Place& p) {
         make_store_of_four_in_its_log(p.data() / "shift.db");
         make_registry(p.data());
       }),
       {shown("not_writable", kFourPeople)}, [](const Place&) {}, four_opened, false, {}, hold_read_only},
      {"a store on a read-only disk",
       read_only_disk_with([](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         make_registry(p.data());
       }),
       {shown("not_writable", kFourPeople)}, [](const Place&) {}, four_opened, false, {}, hold_read_only},
      // Newer than this release can read: told so, whatever the disk allows.
      {"a store of a newer release on a read-only disk",
       read_only_disk_with([](const Place& p) {
         testing::make_store_file(p.data() / "shift.db", 15, "INSERT INTO staff (name) VALUES ('新しい人')");
         make_registry(p.data());
       }),
       {told("too_new", "-", false, {})}, nullptr, {}, false, {}, hold_read_only},
      {"a data folder the user may not enter",
       store_of_another_user([](const Place& p) { fs::permissions(p.data(), fs::perms(0600)); }), rights, [](const Place& p) { fs::permissions(p.data(), fs::perms(0755)); }, four_opened, true},
  };
}

void run_case(const Case& c, std::string& not_made) {
  testing::TempFolder root;
  Place place{root.path()};
  // Where the user, whoever it is, saves what the program writes out.
  fs::create_directories(place.saves());
  fs::permissions(place.saves(), fs::perms::all);
  std::optional<std::any> made = c.make(place);
  if (!made) {
    not_made += std::string(" ") + c.what;
    return;
  }
  place.made = std::move(*made);
  check_start(c, place, true);
  if (!c.end) return;
  c.end(place);
  check_start(c, place, false);
}

TEST(StorePlace, EachStartTellsWhatItFoundAndMovesOnlyWhatCanNeverBeAStore) {
  std::string not_made;
  for (const Case& c : start_up_cases()) run_case(c, not_made);
  if (!not_made.empty()) GTEST_SKIP() << "no right to mount a disk or to act as another user for:" << not_made;
}

// The log found at the store's log name is the store's, whatever other names it has: its saves are
// read, and nothing the program writes reaches the file under another name, neither at the start
// nor at a save after it.
TEST(StorePlace, TheLogKeepsItsSavesAndNoWriteReachesItsOtherNames) {
  struct Case {
    const char* what;
    std::function<void(const Place&)> make;
    std::vector<std::string> other_names;  // below the root
    Names people;
  };
  const Case cases[] = {
      {"our log and its index, linked into a snapshot after a kill",
       [](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         save_three_then_die(p.data());
         snapshot_of_log(p.data(), p.root / "snapshot");
         fs::create_hard_link(p.data() / "shift.db-shm", p.root / "snapshot" / "shift.db-shm");
       },
       {"snapshot/shift.db-wal", "snapshot/shift.db-shm"}, kSevenPeople},
      {"a second store's log and index, linked into a snapshot after a kill",
       [](const Place& p) {
         {
           auto first = db::open_and_migrate((fs::create_directories(p.data()), p.data() / "shift.db"));
           ASSERT_TRUE(first);
           ASSERT_TRUE(db::add_store_profile(p.data(), "二号店", *first));
         }
         ASSERT_TRUE(db::select_profile(p.data(), 2));
         const fs::path second = p.data() / "stores" / "2";
         make_store_of_four(second / "shift.db");
         save_three_then_die(p.data(), second);
         snapshot_of_log(second, p.root / "snapshot");
         fs::create_hard_link(second / "shift.db-shm", p.root / "snapshot" / "shift.db-shm");
       },
       {"snapshot/shift.db-wal", "snapshot/shift.db-shm"}, kSevenPeople},
      // SQLite keeps the log and the index beside the file that the link at the store's name leads
      // to: their other names are judged there.
      {"a linked store's log and index, linked into a snapshot after a kill",
       [](const Place& p) {
         const fs::path store = p.elsewhere() / "store";
         make_store_of_four(store / "shift.db");
         fs::create_directories(p.data());
         fs::create_symlink(store / "shift.db", p.data() / "shift.db");
         save_three_then_die(p.data(), store);
         snapshot_of_log(store, p.root / "snapshot");
         fs::create_hard_link(store / "shift.db-shm", p.root / "snapshot" / "shift.db-shm");
       },
       {"snapshot/shift.db-wal", "snapshot/shift.db-shm"}, kSevenPeople},
      {"a user's document linked at the log's name",
       [](const Place& p) {
         make_store_of_four(p.data() / "shift.db");
         link_a_document(p, p.data() / "shift.db-wal");
       },
       {"elsewhere/見積書.txt"}, kFourPeople},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder root;
    const Place place{root.path()};
    c.make(place);
    std::map<std::string, std::string> bytes;
    for (const std::string& name : c.other_names) bytes[name] = testing::read_file(place.root / name);
    const auto kept = [&](const char* when) {
      for (const auto& [name, before] : bytes) {
        EXPECT_TRUE(testing::read_file(place.root / name) == before) << name << " changed " << when;
      }
    };
    {
      auto started = run_startup(place.data());
      ASSERT_TRUE(started) << started.error();
      EXPECT_EQ(started->trouble.trouble, std::nullopt);
      auto people = started->db->conn.query_list("SELECT name FROM staff ORDER BY id",
                                                 [](const db::Statement& st) { return st.text(0); });
      ASSERT_TRUE(people);
      EXPECT_EQ(*people, c.people);
      kept("at the start");
      ASSERT_TRUE(started->db->conn.execute("INSERT INTO staff (name) VALUES (?1)", std::string("中村")));
      kept("at a save");
    }
    kept("once the program ends");
    Names more = c.people;
    more.push_back("中村");
    EXPECT_EQ(start_and_tell(place.data()), told("-", "-", true, more));
  }
}

// A log that another program uses now stays the one it uses, other name and all: two programs on
// two logs of one store would damage it. The store opens as a store another program reads does,
// with every save.
TEST(StorePlace, ALogThatAnotherProgramUsesKeepsItsOtherName) {
  testing::TempFolder root;
  const Place place{root.path()};
  make_store_of_four(place.data() / "shift.db");
  save_three_then_die(place.data());
  const fs::path other_name = snapshot_of_log(place.data(), place.root / "snapshot");
  testing::OtherProgram other(place.data() / "shift.db", "SELECT COUNT(*) FROM staff");
  ASSERT_TRUE(other.ready());

  EXPECT_EQ(start_and_tell(place.data()), told("-", "-", true, kSevenPeople));
  const std::optional<files::Identity> log = files::identity_of(place.data() / "shift.db-wal");
  ASSERT_TRUE(log);
  EXPECT_EQ(log, files::identity_of(other_name));
}

// What the start that sets a thing aside may be killed at: the fresh store whole beside it, its
// log files under the dated name, the thing under both names, the fresh store in place.
using KillStep = std::variant<db::FreshStoreStep, db::AsideStep>;
const KillStep kKillSteps[] = {db::FreshStoreStep::made, db::AsideStep::logs_moved, db::AsideStep::file_moved,
                               db::FreshStoreStep::in_place};

// A kill at any step of setting aside what cannot serve leaves the thing under its own name or
// under its dated one with its log files, and the next start finishes the work: the thing under
// one dated name as it was, a fresh store under the name, nothing left of the killed start. That
// next start tells it ("broken"), whether it put the fresh store there or found it there.
TEST(StorePlace, AKillAtAnyStepOfSettingAsideLeavesWhatTheNextStartFinishes) {
  struct Thing {
    const char* what;
    std::function<void(const fs::path& data)> make;
  };
  const Thing things[] = {
      {"a damaged store",
       [](const fs::path& data) {
         make_store_of_four(data / "shift.db");
         damage(data / "shift.db");
       }},
      {"a FIFO with log files beside it",
       [](const fs::path& data) {
         fs::create_directories(data);
         ASSERT_EQ(::mkfifo((data / "shift.db").c_str(), 0644), 0);
         testing::write_file(data / "shift.db-wal", "wal bytes");
         testing::write_file(data / "shift.db-shm", "shm bytes");
       }},
  };
  for (const Thing& thing : things) {
    for (const KillStep& step : kKillSteps) {
      const std::string label = std::string(thing.what) + ", step " + std::to_string(step.index()) + "." +
                                std::to_string(std::visit([](auto s) { return static_cast<int>(s); }, step));
      SCOPED_TRACE(label);
      testing::TempFolder root;
      const fs::path data = root / "data";
      thing.make(data);
      const Listing before = listing(data);

      EXPECT_TRUE(testing::killed_in_child([&] {
        std::visit([](auto s) { testing::die_at(s); }, step);
        (void)db::open_store_db(data);
      }));
      EXPECT_EQ(start_and_tell(data), told("broken", "-", true, {}));

      // The thing under one dated name, each log file under one, and nothing else but the fresh
      // store (whose own log files come and go with its connection). Log files moved ahead of a
      // thing that cannot be read stay where they went: nothing tells that it is unchanged.
      const Listing after = listing(data);
      Names found;
      for (const auto& [name, entry] : after) {
        if (name != "shift.db-wal" && name != "shift.db-shm") found.push_back(name);
      }
      Names expected{"shift.db"};
      for (const std::string ending : {"", "-shm", "-wal"}) {
        if (!before.contains("shift.db" + ending)) continue;
        const testing::Pattern dated(kStoreAside + ending);
        for (const auto& [name, entry] : after) {
          if (dated.matches_whole(name) && entry == before.at("shift.db" + ending)) expected.push_back(name);
        }
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(found, expected);
      EXPECT_EQ(expected.size(), before.size() + 1);
      EXPECT_EQ(after.at("shift.db").type, fs::file_type::regular);
    }
  }
}

// Reads of the store that the disk fails at start (through the library that the
// "unreadable_copies" test preloads) are the disk's trouble: nothing moves, and once the disk
// answers the store opens as it was.
TEST(UnreadableStore, AReadThatFailsAtStartIsToldAsTheDisk) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "needs the failing-reads library preloaded";
  std::string not_made;
  run_case({"reads of the store that the disk fails",
            [](const Place& p) {
              make_store_of_four(p.data() / "shift.db");
              return std::any();
            },
            {told("readonly", "disk", false, {})}, [](const Place&) {}, {told("-", "-", true, kFourPeople)}, false, {},
            [](const Place& p) -> std::any {
              return std::make_shared<testing::FailingReads>(p.data() / "shift.db", 1);
            }},
           not_made);
}

}  // namespace
}  // namespace harvo::startup
