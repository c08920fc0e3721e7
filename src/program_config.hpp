#pragma once

// Fixed facts about this program that the core needs as well as the shell: its version and where
// its releases come from. Nothing here is read from a file or the environment.

#include <string_view>

namespace harvo::config {

inline constexpr std::string_view kVersion = "1.3.0";

// The signed release manifest.
inline constexpr std::string_view kUpdateEndpoint = "https://updates.harvo.jp/shift-harvo/u1/latest.json";

// The public half of the release signing key: a minisign public key file, base64-encoded as a whole.
inline constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQzkwMTBCOERBMTQ2RTdENwpSV1RYNTBhaGpRc0J5VEM2Zmk2MDQ0ajREQStCL1F5KzdXQ1VYU2h0WURoWGZUbC9UNlB0UGJDbgo=";

// The manifest's platform entry this build installs from.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

}  // namespace harvo::config
