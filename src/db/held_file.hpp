#pragma once

// Whether a program has a chosen file open, as SQLite's locks on it and beside it tell. Such a file
// is read where it lies, under SQLite's locks, as that program writes it (and told held, within the
// command's few seconds of waits, where that program keeps others out). One that no program has
// open is read from a private copy of it and its log (private_copy.hpp), since SQLite clears and
// rebuilds the log's index of a file that no program uses when it opens it, which the reading of a
// chosen file must not do beside it, and a copy of a file nobody writes is one state of it.

#include <string>

#include "files/folder.hpp"

namespace harvo::db {

// Whether a program has the file `name` of `folder` open: one that keeps the log's index beside it
// holds a lock on it; one that keeps none (SQLite in exclusive locking mode keeps the index in its
// own memory) holds its lock on the file itself, as every program that has the file open in log
// mode does. This process's own connections count, and their locks stay theirs: no file this
// process has open is opened and closed here (files/lock_probe.hpp). Any descriptor of this
// process counts so, a reader's too: the caller asks before it opens the file itself. A file
// system that cannot tell is taken to have it open.
bool in_use_by_a_program(const files::Folder& folder, const std::string& name);

}  // namespace harvo::db
