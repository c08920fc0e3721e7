/*
 * Parses CSV text into records in one pass over its characters, counting lines only for error
 * messages. Builds CSV text record by record in a writer that remembers the first record's width.
 * A writer takes write_record calls and then one finish, called on an rvalue, which checks the
 * whole text's UTF-8 and hands the text over.
 */
#include "text/csv.hpp"

#include "text/utf8.hpp"

namespace harvo::text {
namespace {

Error csv_error(std::string message) { return {Error::Kind::csv, std::move(message)}; }

// A field holding a comma, a quote, CR or LF must be quoted to read back the same.
bool needs_quotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

}  // namespace

Expected<std::vector<CsvRecord>, Error> read_csv(std::string_view text) {
  std::vector<CsvRecord> records;
  std::size_t i = 0;
  std::size_t line = 1;
  const std::size_t n = text.size();
  auto at_record_end = [&](std::size_t k) { return k == n || text[k] == '\r' || text[k] == '\n'; };
  // Steps over one CR, LF or CR LF.
  auto skip_line_end = [&] {
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
    ++line;
  };
  // For example, a,"b""c" CR LF CR LF d gives two records, [a, b"c] and [d], because the blank
  // line between them is skipped; an empty text gives no records.
  while (i < n) {
    if (text[i] == '\r' || text[i] == '\n') {  // an empty line is no record
      skip_line_end();
      continue;
    }
    CsvRecord record;
    while (true) {
      std::string field;
      if (i < n && text[i] == '"') {
        ++i;
        while (true) {
          if (i == n) return std::unexpected(csv_error("unterminated quoted field on line " + std::to_string(line)));
          char c = text[i++];
          if (c == '"') {
            if (i < n && text[i] == '"') {
              field.push_back('"');
              ++i;
              continue;
            }
            break;
          }
          // A CR LF inside quotes counts as one line, at its LF.
          if (c == '\n' || (c == '\r' && !(i < n && text[i] == '\n'))) ++line;
          field.push_back(c);
        }
        // After the closing quote only a comma or the record's end may follow.
        if (!(at_record_end(i) || text[i] == ',')) {
          return std::unexpected(csv_error("text after a closing quote on line " + std::to_string(line)));
        }
      } else {
        while (!at_record_end(i) && text[i] != ',') {
          if (text[i] == '"') return std::unexpected(csv_error("quote inside an unquoted field on line " + std::to_string(line)));
          field.push_back(text[i++]);
        }
      }
      record.push_back(std::move(field));
      // A comma always starts another field, so "a," ends with an empty field.
      if (i < n && text[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    records.push_back(std::move(record));
    // Moves past the record's line end; at the end of the text there is none.
    if (i < n) skip_line_end();
  }
  return records;
}

Expected<void, Error> CsvWriter::write_record(const CsvRecord& record) {
  if (width_ && *width_ != record.size()) {
    return std::unexpected(csv_error("found record with " + std::to_string(record.size()) +
                                     " fields, but the previous record has " + std::to_string(*width_) + " fields"));
  }
  // The width is set only after the check, so a failing record changes nothing.
  width_ = record.size();
  // A lone empty field would read back as an empty line, which readers skip.
  if (record.size() == 1 && record[0].empty()) {
    out_ += "\"\"\r\n";
    return {};
  }
  for (std::size_t k = 0; k < record.size(); ++k) {
    if (k > 0) out_.push_back(',');
    const std::string& field = record[k];
    if (!needs_quotes(field)) {
      out_ += field;
      continue;
    }
    out_.push_back('"');
    for (char c : field) {
      // Each quote is doubled, so x"y is written as "x""y".
      if (c == '"') out_.push_back('"');
      out_.push_back(c);
    }
    out_.push_back('"');
  }
  out_ += "\r\n";
  return {};
}

Expected<std::string, Error> CsvWriter::finish() && {
  for (std::size_t i = 0; i < out_.size();) {
    char32_t cp = 0;
    std::size_t len = decode_utf8(std::string_view(out_).substr(i), cp);
    // decode_utf8 returning 0 marks an invalid sequence, and the error names its byte offset.
    if (len == 0) return std::unexpected(csv_error("invalid UTF-8 in the written text at byte " + std::to_string(i)));
    i += len;
  }
  return std::move(out_);
}

}  // namespace harvo::text
