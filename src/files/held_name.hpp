#pragma once

// A name in a folder that is held open for its identity alone: what stands at the name is asked
// through that very folder, with one look-up of the name itself, whatever becomes of the names of
// the folders above it meanwhile. The folder is opened once, with no right to read it needed, and
// holding it reads nothing and locks nothing.

#include <filesystem>
#include <string>

#include "error.hpp"
#include "expected.hpp"
#include "files/folder.hpp"

namespace harvo::files {

class HeldName {
 public:
  // Holds the folder of `path` (links on the way followed once, here) and the last part of it.
  static Expected<HeldName, Error> hold(const std::filesystem::path& path);

  HeldName(HeldName&& o) noexcept;
  HeldName& operator=(HeldName&& o) noexcept;
  HeldName(const HeldName&) = delete;
  HeldName& operator=(const HeldName&) = delete;
  ~HeldName();

  // What the name holds now, a link there followed; the system's failure where nothing does
  // (ENOENT) or the folder cannot be asked.
  Expected<Identity, Error> identity() const;

 private:
  HeldName(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  int folder_ = -1;
  std::string name_;
};

}  // namespace harvo::files
