#pragma once

// The flushes and renames of a step, in the order the process asked for them: while one of these
// lives, each is written down with the full paths it concerned. It needs the library that the
// "flush_order" test preloads (tests/support/flush_record.c); without it, `available()` is false
// and the test is skipped.

#include <dlfcn.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace harvo::testing {

class FlushRecord {
 public:
  static bool available() { return find<Record>("harvo_record_flushes") != nullptr; }

  FlushRecord() { find<Record>("harvo_record_flushes")(1); }
  ~FlushRecord() { find<Record>("harvo_record_flushes")(0); }
  FlushRecord(const FlushRecord&) = delete;
  FlushRecord& operator=(const FlushRecord&) = delete;

  // "fsync <path>" or "rename <from> <to>", one a line, in order; nothing when the record ran out of
  // room. Ends the record.
  std::optional<std::vector<std::string>> lines() {
    find<Record>("harvo_record_flushes")(0);
    const char* text = find<Recorded>("harvo_recorded_flushes")();
    if (text == nullptr) return std::nullopt;
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  using Record = void (*)(int on);
  using Recorded = const char* (*)();
  template <class F>
  static F find(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
  }
};

}  // namespace harvo::testing
