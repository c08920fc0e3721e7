#include "error.hpp"

#include <cerrno>
#include <cstring>

namespace harvo {
namespace {

// The error texts' code tables use one numbering for system failures (the numbers the desktop
// platforms report for these conditions); this maps the POSIX values onto it.
std::optional<int> platform_error_code(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM: return 5;
    case EROFS: return 19;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return 21;
    case EBUSY:
    case ETXTBSY: return 32;
    case ENOSPC: return 112;
    case EDQUOT: return 1295;
    case EISDIR: return 336;
    default: return std::nullopt;
  }
}

Error::Io io_kind(int err) {
  switch (err) {
    case ENOENT: return Error::Io::not_found;
    case EACCES:
    case EPERM: return Error::Io::permission_denied;
    case EROFS: return Error::Io::read_only;
    case EISDIR: return Error::Io::is_a_directory;
    case ENOSPC:
    case EDQUOT: return Error::Io::storage_full;
    default: return Error::Io::other;
  }
}

}  // namespace

bool unreachable_place(int err) {
  switch (err) {
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ESTALE: return true;
    default: return false;
  }
}

Error Error::from_errno(int err) {
  Error e;
  e.kind = Kind::file;
  e.message = std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
  e.os_code = platform_error_code(err);
  e.io = io_kind(err);
  e.sys_errno = err;
  return e;
}

}  // namespace harvo
