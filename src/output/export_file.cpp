#include "output/export_file.hpp"

#include "files/pending_file.hpp"

namespace harvo::output {

namespace {

// Read and write for everyone, less the process's umask: what any program gives a new document.
constexpr mode_t kNewFileMode = 0666;

}  // namespace

Expected<void, Error> write_export_file(const files::Target& target, std::string_view bytes) {
  return files::write_chosen_file(target, kNewFileMode, [&](files::PendingFile& file) { return file.write(bytes); });
}

}  // namespace harvo::output
