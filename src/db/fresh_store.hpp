#pragma once

// A fresh store in the place of a store file that cannot serve: made whole first, beside it, and
// only then put under its name, so that what stood there goes aside only once its replacement is
// ready, and stays where it is when none can be made (a full disk, a folder that cannot be
// written).

#include <filesystem>

#include "db/connection.hpp"
#include "db/step_hook.hpp"

namespace harvo::db {

// Makes a fresh, migrated store in a scratch folder of the store's folder, flushed whole, then
// puts it under the name `file`, setting aside what stands there for it (set_aside_for, as
// unusable). A kill at any step leaves either what was there under the name (the scratch folder
// goes at the next start) or the fresh store there with the old thing under its dated name. A
// store made in place of something is a replacement (replacement_store.hpp) from the first moment
// it holds the name. On failure the name holds what it held (nothing, at a first start), and the
// error tells why.
Result<void> put_fresh_store(const std::filesystem::path& file);

// The points at which tests stop the process, besides those of the set-aside (AsideStep).
enum class FreshStoreStep {
  made,      // the fresh store is whole in its scratch folder; nothing has moved
  in_place,  // the fresh store holds the name
};

}  // namespace harvo::db
