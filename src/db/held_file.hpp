#pragma once

// Whether a program has a chosen file open, as SQLite's locks beside it tell. Only such a file is
// read where it lies, under SQLite's locks, as that program writes it; one that no program has open
// is read from a private copy (private_copy.hpp), since SQLite clears and rebuilds the log's index
// of a file that no program uses when it opens it, which the reading of a chosen file must not do
// beside it.

#include <string>

#include "files/folder.hpp"

namespace harvo::db {

// Whether a program has the file `name` of `folder` open with its log, as the lock on its index
// beside it tells.
bool log_in_use(const files::Folder& folder, const std::string& name);

}  // namespace harvo::db
