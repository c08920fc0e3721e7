#pragma once

// Fetching a release's manifest and package. HTTPS only; plain HTTP is allowed to 127.0.0.1 when
// the caller says so (the tests' local servers), never to any other host.

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

#include "expected.hpp"

namespace harvo::update {

struct FetchLimits {
  std::chrono::milliseconds timeout{5000};
  std::size_t max_bytes = 1 << 20;
  bool allow_loopback_http = false;
  // A stop asked for here ends the transfer within about a second, as a failure.
  std::stop_token stop;
};

// Whether the address may be fetched at all under `allow_loopback_http`.
bool fetchable_url(std::string_view url, bool allow_loopback_http);

// The body of a successful (2xx) answer, or why there is none.
Expected<std::string, std::string> http_get(const std::string& url, const FetchLimits& limits);

}  // namespace harvo::update
