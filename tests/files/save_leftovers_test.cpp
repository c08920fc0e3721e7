// A save to a place the user chose that a share's dropped connection cut short: it says to connect
// the place again, and the part of a copy it could not remove there goes with a later save into
// that folder, once nothing of ours may still be writing it; a save going on there now keeps its
// own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "error_text.hpp"
#include "files/another_user.hpp"
#include "files/dated_back.hpp"
#include "files/dropping_share.hpp"
#include "files/pending_file.hpp"
#include "files/scratch_folder.hpp"

namespace harvo::files {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempFolder;
using Names = std::vector<std::string>;

const std::string kConnectAgain =
    "選んだ場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
    "その場所をつないでから、もう一度お試しください。";

Expected<void, Error> save(const fs::path& path, const FileStep& fill) {
  auto target = open_target(path);
  if (!target) return std::unexpected(target.error());
  return write_chosen_file(*target, 0644, fill);
}

Expected<void, Error> save(const fs::path& path, const std::string& bytes) {
  return save(path, [&](PendingFile& f) { return f.write(bytes); });
}

// The names in `folder` that a scratch folder takes.
Names scratch_folders_in(const fs::path& folder) {
  Names names = names_in(folder);
  std::erase_if(names, [](const std::string& n) { return !is_scratch_folder_name(n); });
  return names;
}

TEST(SaveLeftovers, ASaveCutOffByADroppedShareSaysConnectAgainAndALaterSaveRemovesWhatItLeft) {
  TempFolder dir;
  fs::create_directory(dir / "server");
  fs::create_directory(dir / "share");
  testing::DroppingShare share(dir / "server", dir / "share");
  if (!share.connected()) GTEST_SKIP() << "needs bindfs and the right to mount";
  const fs::path chosen = dir / "share" / "控え.hrvbk";
  const std::string part(1 << 20, 'x');

  // Part of the copy written, then the connection drops.
  auto cut = save(chosen, [&](PendingFile& f) -> Expected<void, Error> {
    if (auto r = f.write(part); !r) return r;
    share.drop();
    if (auto r = f.write(part); !r) return r;
    return f.flush();
  });
  ASSERT_FALSE(cut);
  EXPECT_EQ(save_error_text(cut.error()), kConnectAgain) << cut.error().message;

  // Connected again: the scratch folder stayed, with the part of the copy in it.
  ASSERT_TRUE(share.reconnect());
  const Names left = scratch_folders_in(dir / "server");
  ASSERT_EQ(left.size(), 1u);
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(dir / "server" / left.front())) bytes += e.file_size();
  EXPECT_GE(bytes, part.size());

  // Within the day a save of ours on another machine may still be writing it, where its lock is
  // not seen: the next save leaves it.
  ASSERT_TRUE(save(chosen, "saved"));
  EXPECT_EQ(names_in(dir / "server"), (Names{left.front(), "控え.hrvbk"}));
  // Older than any work of ours: the next save removes it, and only it.
  ASSERT_TRUE(testing::date_back_past_longest_work(dir / "share" / left.front()));
  ASSERT_TRUE(save(chosen, "saved again"));
  EXPECT_EQ(names_in(dir / "server"), Names{"控え.hrvbk"});
  EXPECT_EQ(read_file(chosen), "saved again");
}

// On a disk of this machine, where every program's locks are seen: the leftover of a save that
// could not remove it goes with the next save there, at once, while the scratch folder of a save
// going on now (it holds its lock) stays with what it holds. As the user the tests run as and, as
// root, as an ordinary user too.
TEST(SaveLeftovers, ALaterSaveRemovesALeftoverButKeepsASaveGoingOn) {
  auto run = [] {
    TempFolder dir;
    const std::string leftover = ".harvo-scratch-L1e2F3";
    fs::create_directory(dir / leftover);
    fs::permissions(dir / leftover, fs::perms::owner_all);  // as a scratch folder is made
    testing::write_file(dir / leftover / "copy", "part of a copy");
    auto going_on = ScratchFolder::make(dir.path());
    if (!going_on) return std::string("no scratch folder made");
    testing::write_file(going_on->path() / "copy", "being written");
    if (!save(dir / "控え.hrvbk", "saved")) return std::string("not saved");
    Names names = names_in(dir.path());
    std::erase(names, going_on->name());
    std::string out;
    for (const std::string& n : names) out += n + " ";
    return out + read_file(going_on->path() / "copy");
  };
  EXPECT_EQ(run(), "控え.hrvbk being written");
  if (testing::may_act_as_another_user()) {
    EXPECT_EQ(testing::text_as_another_user(run), "控え.hrvbk being written");
  }
}

}  // namespace
}  // namespace harvo::files
