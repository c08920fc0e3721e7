#pragma once

// A disk that keeps no modes, as a stick formatted for other systems shows every folder and every
// file as its mount says (0755 and 0644 for its user, or 0777 and 0666 for everyone), whatever a
// program asks for: bindfs (FUSE) over a folder of its own, with every change of mode ignored. A
// share mounted for everyone keeps no owners either, and shows every entry as one user's, whoever
// made it. Needs bindfs and the right to mount; a test without them is skipped.

#include <filesystem>
#include <optional>
#include <string>

#include "files/another_user.hpp"
#include "files/bindfs_mount.hpp"

namespace harvo::testing {

// Whose a share shows every entry to be.
struct ShownOwner {
  uid_t user;
  gid_t group;
};

// As a share mounted for everyone shows every entry: as the other user's of the tests, nobody's.
inline constexpr ShownOwner kShownAsAnotherUsers{kAnotherUser, kAnotherGroup};

class ModeBlindDisk {
 public:
  // Shows `backing` at `folder`, every file with `file_mode` and every folder with its search bits
  // added; and every entry as `owner`'s, when one is given.
  ModeBlindDisk(const std::filesystem::path& backing, std::filesystem::path folder, const std::string& file_mode,
                std::optional<ShownOwner> owner = std::nullopt)
      : mount_(backing, std::move(folder), options(file_mode, owner)) {}

  bool mounted() const { return mount_.mounted(); }

 private:
  static std::string options(const std::string& file_mode, std::optional<ShownOwner> owner) {
    std::string options = "perms=" + file_mode + ":a+X,chmod-ignore";
    if (owner) {
      options += ",force-user=" + std::to_string(owner->user) + ",force-group=" + std::to_string(owner->group);
    }
    return options;
  }
  BindfsMount mount_;
};

}  // namespace harvo::testing
