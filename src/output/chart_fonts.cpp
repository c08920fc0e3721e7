#include "output/chart_fonts.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "embedded/embedded_file.hpp"

namespace harvo::output {

namespace {

// The faces reach the font library as sealed in-memory files. Fontconfig takes fonts by path, and
// Pango's shaping later opens the same path again, so a face given only as memory would lose its
// glyphs. A memory file behind /proc/self/fd has a path, leaves nothing on disk, cannot be changed
// by anyone once sealed and disappears with the process.
int memory_file(const char* name, std::string_view bytes) {
  int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
  return fd;
}

// One font configuration for the process: our two faces, no system configuration, no system
// fonts. Every family name matches one of the two faces, so text without a family is ours too.
FcConfig* chart_config() {
  static FcConfig* config = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    FcConfig* c = FcConfigCreate();
    if (!c) return;
    bool all = true;
    for (const char* face : {"NotoSansJP-Regular.ttf", "NotoSansJP-Bold.ttf"}) {
      const embedded::EmbeddedFile* f = embedded::find_file(embedded::font_files(), face);
      int fd = f ? memory_file(face, f->bytes()) : -1;
      std::string path = "/proc/self/fd/" + std::to_string(fd);
      if (fd < 0 || !FcConfigAppFontAddFile(c, reinterpret_cast<const FcChar8*>(path.c_str()))) all = false;
    }
    // The generic sans-serif family names ours.
    static const char kAlias[] =
        "<?xml version=\"1.0\"?><fontconfig><alias><family>sans-serif</family>"
        "<prefer><family>Noto Sans JP</family></prefer></alias></fontconfig>";
    FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kAlias), FcFalse);
    if (!all) {
      FcConfigDestroy(c);
      return;
    }
    config = c;
  });
  return config;
}

}  // namespace

ChartFontScope::ChartFontScope() {
  FcConfig* config = chart_config();
  if (!config) return;
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (!map) return;
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  PangoFontMap* previous = pango_cairo_font_map_get_default();
  g_object_ref(previous);
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
  previous_ = previous;
  ours_ = map;
  ok_ = true;
}

ChartFontScope::~ChartFontScope() {
  if (!ours_) return;
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(previous_));
  g_object_unref(previous_);
  g_object_unref(ours_);
}

}  // namespace harvo::output
