#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"

namespace harvo::commands {

// A place that cannot take the file.
inline constexpr std::string_view kSaveThere = "その場所には保存できません。別の場所を選んでください。";
// When nothing more precise can be said.
inline constexpr std::string_view kFallback = "うまくいきませんでした。少し待ってから、もう一度お試しください。";

// The one mapping from any failure to the Japanese sentence the user sees. Never empty.
std::string user_error_text(std::string_view message);
std::string user_error_text(const Error& error);

// For failures of file operations at a path the user chose: the system code first, then the kind
// of failure, then user_error_text.
std::string io_error_text(const Error& error);

// The code after the last "os error " in a text, when it is a decimal signed 32-bit number.
std::optional<std::int32_t> os_error_code(std::string_view text);

std::string leading_digits(std::string_view text);

}  // namespace harvo::commands
