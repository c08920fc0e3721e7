#include "db/store_name.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "error.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

// More steps than any chain of links that SQLite follows takes; a chain that goes on beyond them
// is out of its reach whether it ends or not.
constexpr int kMostSteps = 4096;

enum class LinksEnd { somewhere, missing, loop, too_far, unknown };

struct Followed {
  LinksEnd end = LinksEnd::unknown;
  fs::path at;  // where they end, for `somewhere`
};

// Follows the links on the way to `name` one at a time, as the system resolves a path but with no
// limit of its own, so that a loop (which never ends) is told from a long chain (which does). What
// is left to resolve is a stack, its top the next part. A link met again at the same place, with
// nothing of what was left at its first meeting taken meanwhile, is a loop: whatever it led to came
// back to it, and will again, each time with more left to resolve (a link into itself,
// "shift.db -> shift.db/x") or with the same.
Followed follow_links(const fs::path& name) {
  std::error_code ec;
  const fs::path start = fs::absolute(name, ec);
  if (ec) return {};
  std::vector<std::string> todo;
  for (const fs::path& part : start.relative_path()) todo.push_back(part.string());
  std::reverse(todo.begin(), todo.end());
  fs::path done = "/";
  // Each link met, and how much was left to resolve below it then; dropped once some of that is
  // taken.
  std::vector<std::pair<fs::path, std::size_t>> met;
  for (int step = 0; step < kMostSteps; ++step) {
    if (todo.empty()) return {LinksEnd::somewhere, done};
    const std::string part = std::move(todo.back());
    todo.pop_back();
    std::erase_if(met, [&](const auto& m) { return m.second > todo.size(); });
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      done = done.parent_path();  // `done` holds no link: its parent is the real one
      continue;
    }
    fs::path here = done / part;
    struct stat st {};
    if (::lstat(here.c_str(), &st) != 0) {
      return {errno == ENOENT || errno == ENOTDIR ? LinksEnd::missing : LinksEnd::unknown, {}};
    }
    if (!S_ISLNK(st.st_mode)) {
      done = std::move(here);
      continue;
    }
    if (std::any_of(met.begin(), met.end(), [&](const auto& m) { return m.first == here; })) {
      return {LinksEnd::loop, {}};
    }
    met.emplace_back(here, todo.size());
    const fs::path to = fs::read_symlink(here, ec);
    if (ec) return {};
    if (to.is_absolute()) done = "/";
    std::vector<std::string> parts;
    for (const fs::path& p : to.relative_path()) parts.push_back(p.string());
    todo.insert(todo.end(), parts.rbegin(), parts.rend());
  }
  return {LinksEnd::too_far, {}};
}

AtStoreName by_type(const struct stat& st) {
  return S_ISREG(st.st_mode) ? AtStoreName::file : AtStoreName::never_a_store;
}

}  // namespace

AtStoreName look_at_store_name(const fs::path& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return AtStoreName::nothing;
    // A folder on the way lies on a share whose connection dropped.
    return unreachable_place(errno) ? AtStoreName::out_of_reach : AtStoreName::unknown;
  }
  if (!S_ISLNK(st.st_mode)) return by_type(st);
  if (::stat(name.c_str(), &st) == 0) return by_type(st);
  if (unreachable_place(errno)) return AtStoreName::out_of_reach;
  switch (errno) {
    case ENOENT:
    case ENOTDIR: return AtStoreName::out_of_reach;
    case ELOOP: break;  // the system gives up after some 40 links, loop or not
    default: return AtStoreName::unknown;
  }
  const Followed followed = follow_links(name);
  switch (followed.end) {
    case LinksEnd::loop: return AtStoreName::never_a_store;
    case LinksEnd::missing:
    case LinksEnd::too_far: return AtStoreName::out_of_reach;
    case LinksEnd::unknown: return AtStoreName::unknown;
    case LinksEnd::somewhere: break;
  }
  if (::lstat(followed.at.c_str(), &st) != 0) return AtStoreName::unknown;
  if (!S_ISREG(st.st_mode)) return AtStoreName::never_a_store;
  return where_sqlite_opens(name) ? AtStoreName::file : AtStoreName::out_of_reach;
}

std::optional<fs::path> where_sqlite_opens(const fs::path& name) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (vfs == nullptr) return std::nullopt;
  std::vector<char> full(static_cast<std::size_t>(vfs->mxPathname) + 1);
  const int rc = vfs->xFullPathname(vfs, name.c_str(), vfs->mxPathname + 1, full.data());
  if (rc != SQLITE_OK && rc != SQLITE_OK_SYMLINK) return std::nullopt;
  return fs::path(full.data());
}

}  // namespace harvo::db
