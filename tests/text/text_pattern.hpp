#pragma once

// Patterns that read what a test got back (a name with a stamp in it, the first path of a list, the
// objects of a PDF): POSIX extended regular expressions of the C library, matched on the bytes as
// they are (NUL bytes included), the leftmost match and then the longest. The C++ library's regular
// expressions are not used: GCC 12 misjudges their compiler as reading an uninitialised member in
// the sanitizer build. A pattern that does not compile fails the test that made it.

#include <gtest/gtest.h>
#include <regex.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harvo::testing {

// The stamp in the names of copies and of what was set aside: "YYYY-MM-DD_HHMM".
inline const std::string kStampPattern = "[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{4}";

struct Match {
  std::size_t position = 0;  // where the whole match begins in the text
  // The whole match, then each group; a group that took no part in the match is nothing.
  std::vector<std::optional<std::string>> groups;

  // The text of group `i` ("" where it took no part).
  std::string operator[](std::size_t i) const { return groups.at(i).value_or(""); }
  bool matched(std::size_t i) const { return groups.at(i).has_value(); }
};

class Pattern {
 public:
  explicit Pattern(const std::string& extended) : text_(extended) {
    compiled_ = ::regcomp(&re_, extended.c_str(), REG_EXTENDED) == 0;
    if (!compiled_) ADD_FAILURE() << "the pattern does not compile: " << extended;
  }
  ~Pattern() {
    if (compiled_) ::regfree(&re_);
  }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // The first match that begins at `from` or after it; nothing when there is none.
  std::optional<Match> search(std::string_view text, std::size_t from = 0) const {
    if (!compiled_ || from > text.size()) return std::nullopt;
    std::vector<regmatch_t> at(re_.re_nsub + 1);
    // The bounds of the text, which is not ended by a NUL and may hold some.
    at[0].rm_so = static_cast<regoff_t>(from);
    at[0].rm_eo = static_cast<regoff_t>(text.size());
    const int flags = REG_STARTEND | (from > 0 ? REG_NOTBOL : 0);
    if (::regexec(&re_, text.empty() ? "" : text.data(), at.size(), at.data(), flags) != 0) return std::nullopt;
    Match m;
    m.position = static_cast<std::size_t>(at[0].rm_so);
    for (const regmatch_t& group : at) {
      if (group.rm_so < 0) {
        m.groups.emplace_back();
      } else {
        m.groups.emplace_back(std::string(text.substr(static_cast<std::size_t>(group.rm_so),
                                                      static_cast<std::size_t>(group.rm_eo - group.rm_so))));
      }
    }
    return m;
  }

  // Every match, left to right, none overlapping the one before.
  std::vector<Match> search_all(std::string_view text) const {
    std::vector<Match> out;
    std::size_t from = 0;
    while (auto m = search(text, from)) {
      const std::size_t length = m->groups[0]->size();
      from = m->position + (length == 0 ? 1 : length);
      out.push_back(std::move(*m));
    }
    return out;
  }

  // Whether the whole text is a match.
  bool matches_whole(std::string_view text) const {
    return compiled_ && Pattern("^(" + text_ + ")$").search(text).has_value();
  }

 private:
  std::string text_;
  regex_t re_{};
  bool compiled_ = false;
};

// `text` as a pattern that matches it and nothing else.
inline std::string literal_pattern(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace harvo::testing
