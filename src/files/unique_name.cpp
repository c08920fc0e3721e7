/*
 * Builds names of a given prefix and a number of random letters drawn from 62 letters and digits,
 * and checks whether a name has exactly that shape, which is how a later run recognises names an
 * earlier one made.
 */
#include "files/unique_name.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace harvo::files {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

std::string unique_name(std::string_view prefix, std::size_t letters) {
  std::vector<unsigned char> random(letters);
  std::size_t got = 0;
  while (got < random.size()) {
    ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string name(prefix);
  // Each random byte picks a letter by its remainder: byte 200 gives 200 % 62 = 14, the letter
  // 'o'.
  for (unsigned char b : random) name.push_back(kLetters[b % kLetters.size()]);
  return name;
}

bool is_unique_name(std::string_view name, std::string_view prefix, std::size_t letters) {
  // The length must match exactly: ".harvo-scratch-" (15) with 6 letters makes 21.
  if (!name.starts_with(prefix) || name.size() != prefix.size() + letters) return false;
  name.remove_prefix(prefix.size());
  return std::all_of(name.begin(), name.end(), [](char c) { return kLetters.find(c) != std::string_view::npos; });
}

}  // namespace harvo::files
