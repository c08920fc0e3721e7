#pragma once

// Real releases for the updater's tests: a minisign key made by the minisign program, signed tar
// packages, and a local HTTP server that serves a manifest and a package on 127.0.0.1.

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/temp_folder.hpp"
#include "platform/app.hpp"
#include "update/updater.hpp"

namespace harvo::testing {

inline std::string base64_of(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// A key pair made by the minisign program in a temp folder (no password).
class MinisignKey {
 public:
  MinisignKey() {
    std::string cmd = "minisign -G -W -p '" + (dir_ / "k.pub").string() + "' -s '" + (dir_ / "k.key").string() +
                      "' >/dev/null 2>&1";
    ok_ = std::system(cmd.c_str()) == 0;
  }
  bool ok() const { return ok_; }
  std::string public_key_base64() const { return base64_of(read_file(dir_ / "k.pub")); }

  // The base64 of the ".minisig" file minisign writes for `bytes`; `legacy` signs the bytes
  // themselves instead of their BLAKE2b hash.
  std::string sign(const std::string& bytes, bool legacy = false) const {
    std::filesystem::path file = dir_ / "signed";
    write_file(file, bytes);
    std::string cmd = std::string("minisign -S") + (legacy ? " -l" : "") + " -s '" + (dir_ / "k.key").string() +
                      "' -m '" + file.string() + "' -t 'harvo test release' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return base64_of(read_file(dir_ / "signed.minisig"));
  }

 private:
  TempFolder dir_;
  bool ok_ = false;
};

struct TarEntry {
  enum Kind { file, folder, link, hardlink, fifo } kind = file;
  std::string path;
  std::string content;  // a file's bytes, a link's target
};

// A tar archive (pax) of the entries, in order, made in memory.
inline std::string make_tar(const std::vector<TarEntry>& entries, bool gzip = false) {
  std::vector<char> buffer(std::size_t{4} << 20);
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  if (gzip) archive_write_add_filter_gzip(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const TarEntry& t : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, t.path.c_str());
    switch (t.kind) {
      case TarEntry::file:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, t.path.ends_with("harvo") ? 0755 : 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(t.content.size()));
        break;
      case TarEntry::folder:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        break;
      case TarEntry::link:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_perm(e, 0777);
        archive_entry_set_symlink(e, t.content.c_str());
        break;
      case TarEntry::hardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_hardlink(e, t.content.c_str());
        break;
      case TarEntry::fifo:
        archive_entry_set_filetype(e, AE_IFIFO);
        archive_entry_set_perm(e, 0644);
        break;
    }
    archive_write_header(a, e);
    if (t.kind == TarEntry::file) archive_write_data(a, t.content.data(), t.content.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// Serves "/latest.json" and "/harvo.tar" on 127.0.0.1 from a thread, until destroyed.
class ReleaseServer {
 public:
  ReleaseServer() {
    server_.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      if (before_manifest) before_manifest();
      std::lock_guard lock(mutex_);
      res.status = manifest_status_;
      res.set_content(manifest_, "application/json");
    });
    server_.Get("/harvo.tar", [this](const httplib::Request&, httplib::Response& res) {
      if (before_package) before_package();
      std::lock_guard lock(mutex_);
      if (package_.empty()) {
        res.status = 404;
        return;
      }
      res.set_content(package_, "application/x-tar");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop asked for before the accept loop runs would be lost.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ReleaseServer() {
    server_.stop();
    thread_.join();
  }

  // Run before the manifest and the package are answered (set before the first request).
  std::function<void()> before_manifest;
  std::function<void()> before_package;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void set_manifest(std::string text, int status = 200) {
    std::lock_guard lock(mutex_);
    manifest_ = std::move(text);
    manifest_status_ = status;
  }
  void set_package(std::string bytes) {
    std::lock_guard lock(mutex_);
    package_ = std::move(bytes);
  }
  // A manifest naming the package served here.
  std::string manifest_for(const std::string& version, const std::string& signature) const {
    return R"({"version":")" + version + R"(","notes":"より使いやすく","pub_date":"2026-01-05T00:00:00Z",)" +
           R"("platforms":{"linux-x86_64":{"url":")" + url("/harvo.tar") + R"(","signature":")" + signature + "\"}}}";
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::string manifest_ = "{}";
  int manifest_status_ = 200;
  std::string package_;
};

// A host whose program folder and updater a test sets; records the restarts asked for.
class TestApp : public platform::App {
 public:
  Expected<void, std::string> open_with_system(const std::string&) override { return {}; }
  std::filesystem::path program_dir() const override { return settings.program_dir; }
  const update::UpdaterSettings* updater_settings() const override { return has_updater ? &settings : nullptr; }

  update::UpdaterSettings settings;
  bool has_updater = true;
  std::vector<std::filesystem::path> restarts;
};

// A temp program folder holding the running version: the program file and its manual.
inline void lay_program_folder(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "manual");
  write_file(dir / "harvo", "program 1.3.0");
  write_file(dir / "manual" / "index.html", "<p>使い方 1.3.0</p>");
}

// Every file and link under `dir` with its content or target, for comparing before and after.
inline std::string folder_listing(const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string rel = e.path().lexically_relative(dir).string();
    if (e.is_symlink()) {
      lines.push_back(rel + " -> " + std::filesystem::read_symlink(e.path()).string());
    } else if (e.is_regular_file()) {
      lines.push_back(rel + " = " + read_file(e.path()));
    } else {
      lines.push_back(rel + "/");
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace harvo::testing
