#pragma once

#include <span>
#include <string_view>

namespace harvo::embedded {

// A file stored inside the program at build time.
struct EmbeddedFile {
  const char* path;  // relative path, '/'-separated
  const unsigned char* begin;
  const unsigned char* end;

  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
  }
};

// The two Noto Sans JP faces: "NotoSansJP-Regular.ttf" and "NotoSansJP-Bold.ttf".
std::span<const EmbeddedFile> font_files();
// The built page (index.html, assets/...).
std::span<const EmbeddedFile> page_files();

// The file with this path in a set, or null.
const EmbeddedFile* find_file(std::span<const EmbeddedFile> files, std::string_view path);

}  // namespace harvo::embedded
