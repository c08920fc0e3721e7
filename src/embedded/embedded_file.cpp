/*
 * Returns the first file whose path matches exactly, by linear scan, else null.
 */
#include "embedded/embedded_file.hpp"

namespace harvo::embedded {

const EmbeddedFile* find_file(std::span<const EmbeddedFile> files, std::string_view path) {
  for (const EmbeddedFile& f : files) {
    if (path == f.path) return &f;
  }
  return nullptr;
}

}  // namespace harvo::embedded
