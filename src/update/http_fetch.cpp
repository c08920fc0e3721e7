/*
 * Fetches one address into memory with libcurl under the caller's limits. fetchable_url decides
 * which addresses may be used at all, and http_get sets up one easy handle that allows a single
 * scheme for both the request and its redirects. Two callbacks serve the transfer: on_data keeps
 * the body up to the byte limit, and on_progress polls the stop token.
 */
#include "update/http_fetch.hpp"

#include <curl/curl.h>

#include <memory>

namespace harvo::update {
namespace {

bool curl_ready() {
  // The function-local static runs the global initialisation once, on first use, and remembers
  // whether it worked.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct Sink {
  std::string body;
  std::size_t max_bytes;
  bool too_large = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  // With the default limit of 1 MiB, a 1,048,000-byte body plus a 1,000-byte chunk makes 1,049,000
  // bytes, so nothing more is kept.
  if (sink->body.size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // stops the transfer
  }
  sink->body.append(data, n);
  return n;
}

// libcurl calls this during the whole transfer, waiting included; non-zero ends it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

}  // namespace

bool fetchable_url(std::string_view url, bool allow_loopback_http) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
  auto part = [&](CURLUPart which) {
    char* text = nullptr;
    std::string out;
    if (curl_url_get(parsed.get(), which, &text, 0) == CURLUE_OK && text) out = text;
    curl_free(text);
    return out;
  };
  std::string scheme = part(CURLUPART_SCHEME);
  std::string host = part(CURLUPART_HOST);
  if (host.empty()) return false;
  if (scheme == "https") return true;
  return allow_loopback_http && scheme == "http" && host == "127.0.0.1";
}

Expected<std::string, std::string> http_get(const std::string& url, const FetchLimits& limits) {
  if (!fetchable_url(url, limits.allow_loopback_http)) return std::unexpected("refused address: " + url);
  if (limits.stop.stop_requested()) return std::unexpected("stopped");
  if (!curl_ready()) return std::unexpected("the network library could not start");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::unexpected("the network library could not start");
  // Redirects may not leave HTTPS (or, for the tests, the loopback server).
  const char* protocols = fetchable_url(url, false) ? "https" : "http";
  Sink sink{.body = {}, .max_bytes = limits.max_bytes};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  // Plain HTTP (tests only) follows no redirect at all.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, std::string_view(protocols) == "https" ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which it must not do while other threads
  // run.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
  // The connect phase gets at most 5 seconds: a limit of 30000 ms gives 5000 ms, and a limit of
  // 2000 ms gives 2000 ms.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min<long long>(limits.timeout.count(), 5000)));
  // libcurl refuses an announced size above the limit before the body arrives; on_data still
  // guards bodies sent without a size.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &limits.stop);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "harvo-updater");
  CURLcode rc = curl_easy_perform(c);
  // This is checked before the return code because refusing data in on_data makes libcurl report a
  // write error instead.
  if (sink.too_large) return std::unexpected("the answer is too large");
  if (rc == CURLE_ABORTED_BY_CALLBACK) return std::unexpected("stopped");
  if (rc != CURLE_OK) return std::unexpected(*error ? std::string(error) : std::string(curl_easy_strerror(rc)));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Redirects over HTTPS have already been followed, so this is the final status; a 404, or a 302
  // over loopback HTTP, becomes an error.
  if (status < 200 || status > 299) return std::unexpected("the server answered " + std::to_string(status));
  return std::move(sink.body);
}

}  // namespace harvo::update
