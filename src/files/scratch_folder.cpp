#include "files/scratch_folder.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScratchPrefix = ".harvo-scratch-";
// mkdtemp's part of the name: six letters or digits in place of the X's.
constexpr std::string_view kUniquePart = "XXXXXX";

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_scratch_folder_name(std::string_view name) {
  if (!name.starts_with(kScratchPrefix) || name.size() != kScratchPrefix.size() + kUniquePart.size()) return false;
  name.remove_prefix(kScratchPrefix.size());
  return std::all_of(name.begin(), name.end(), is_letter_or_digit);
}

Expected<ScratchFolder, Error> ScratchFolder::make(const fs::path& parent) {
  // mkdtemp makes the folder with mode 0700 under a name nobody could have guessed, and never
  // takes a name that something (a link included) already holds.
  std::string name = (parent / (std::string(kScratchPrefix) + std::string(kUniquePart))).string();
  if (::mkdtemp(name.data()) == nullptr) return std::unexpected(Error::from_errno(errno));
  return ScratchFolder(fs::path(name));
}

ScratchFolder::ScratchFolder(ScratchFolder&& o) noexcept : path_(std::exchange(o.path_, fs::path())) {}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace harvo::files
