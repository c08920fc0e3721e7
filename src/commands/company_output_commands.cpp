// Company mode's output: the print pages as SVG texts, the same pages as one PDF file, and a jinjer
// attendance template filled with a store's planned duties. None of them changes the document.

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "commands/command_table.hpp"
#include "commands/save_path.hpp"
#include "company/reports/jinjer_csv.hpp"
#include "company/reports/jinjer_template.hpp"
#include "company/reports/output_document.hpp"
#include "company/reports/print_pages.hpp"
#include "error_text.hpp"
#include "files/read_file.hpp"
#include "output/chart_render.hpp"
#include "output/export_file.hpp"

namespace harvo::commands {
namespace {

constexpr std::string_view kOtherCsvPath = "元のテンプレートとは別のCSV保存先を選んでください";
constexpr std::string_view kChooseTemplate = "ジンジャーのCSVテンプレートを選んでください";

// The file's bytes, or nothing when it holds more than `limit`: the size is asked of the opened
// file before anything is read, and reading stops past the limit should the file grow meanwhile.
// Opened as every file from outside is (files::ReadFile): a FIFO put at the name never holds the
// command, and the store's own file, which this process has open, is never opened and closed
// beside SQLite's locks; it is no template either.
Expected<std::optional<std::string>, Error> read_file_within(const std::string& path, std::uintmax_t limit) {
  auto file = files::ReadFile::open(path);
  if (!file && files::held_by_this_process(file.error())) return std::nullopt;
  if (!file) return std::unexpected(file.error());
  if (file->size() > limit) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(file->size()));
  auto read = file->read_chunks(limit, [&](std::string_view piece) -> Expected<void, Error> {
    bytes.append(piece);
    return {};
  });
  if (!read && read.error().sys_errno == EFBIG) return std::nullopt;
  if (!read) return std::unexpected(read.error());
  return bytes;
}

bool same_existing_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

Outcome<void> write_output(const startup::Db& db, const std::string& path, std::string_view bytes) {
  auto target = check_save_path(db, path, save_error_text);
  if (!target) return std::unexpected(target.error());
  if (auto w = output::write_export_file(*target, bytes); !w) return std::unexpected(save_error_text(w.error()));
  return {};
}

Outcome<std::vector<std::string>> company_print(startup::Db& db, std::int32_t year, std::uint32_t month,
                                                const std::string& kind, const std::vector<std::int64_t>& storeIds,
                                                const std::optional<std::int64_t>& personId) {
  return company::company_print(db, year, month, kind, storeIds, personId);
}

Outcome<void> company_export(startup::Db& db, std::int32_t year, std::uint32_t month, const std::string& kind,
                             const std::vector<std::int64_t>& storeIds, const std::optional<std::int64_t>& personId,
                             const std::string& path) {
  auto pages = company::company_print(db, year, month, kind, storeIds, personId);
  if (!pages) return std::unexpected(pages.error());
  auto pdf = output::render_shift_pdf(*pages);
  if (!pdf) return std::unexpected(pdf.error());
  return write_output(db, path, *pdf);
}

Outcome<void> company_jinjer_csv(startup::Db& db, std::int32_t year, std::uint32_t month, std::int64_t storeId,
                                 const std::string& templatePath, const std::string& path) {
  // The output must never replace the template it is made from, under any spelling of its path.
  if (path == templatePath || same_existing_file(path, templatePath)) return std::unexpected(std::string(kOtherCsvPath));
  std::string lowered = path;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered.empty() || !lowered.ends_with(".csv")) return std::unexpected(std::string(kOtherCsvPath));

  std::lock_guard lock(db.mutex);
  auto company = company::load_output_document(db.conn);
  if (!company) return std::unexpected(company.error());
  std::error_code ec;
  if (!std::filesystem::is_regular_file(templatePath, ec) || ec) return std::unexpected(std::string(kChooseTemplate));
  auto bytes = read_file_within(templatePath, company::kMaxTemplateBytes);
  // What stands at the name may have become something else than a file since it was looked at.
  if (!bytes && bytes.error().io == Error::Io::is_a_directory) return std::unexpected(std::string(kChooseTemplate));
  if (!bytes) return std::unexpected(io_error_text(bytes.error()));
  if (!*bytes) return std::unexpected(std::string(company::kNotJinjerTemplate));
  auto csv = company::export_jinjer_csv(*company, year, month, storeId, **bytes);
  if (!csv) return std::unexpected(csv.error());
  return write_output(db, path, *csv);
}

}  // namespace

void add_company_output_commands(std::vector<Command>& table) {
  table.push_back({"company_print",
                   commands::bind(company_print, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"},
                                  Arg<std::string>{"kind"}, Arg<std::vector<std::int64_t>>{"storeIds"},
                                  OptArg<std::int64_t>{"personId"})});
  table.push_back({"company_export",
                   commands::bind(company_export, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"},
                                  Arg<std::string>{"kind"}, Arg<std::vector<std::int64_t>>{"storeIds"},
                                  OptArg<std::int64_t>{"personId"}, Arg<std::string>{"path"})});
  table.push_back({"company_jinjer_csv",
                   commands::bind(company_jinjer_csv, DbInput{}, Arg<std::int32_t>{"year"},
                                  Arg<std::uint32_t>{"month"}, Arg<std::int64_t>{"storeId"},
                                  Arg<std::string>{"templatePath"}, Arg<std::string>{"path"})});
}

}  // namespace harvo::commands
