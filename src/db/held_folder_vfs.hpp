#pragma once

// The program reaches a file in a folder it holds open through a path of the form
// /proc/self/fd/<n>/<name> (files::Folder::path_of): the system reads <n> as the folder that
// descriptor holds, never through a name. SQLite's own unix layer first turns every path into a
// full path with every link resolved, that one included, and then opens the file, its journal, its
// log and the log's index, and the folder for a flush, by those names: through folders that
// another user of a shared folder can rename or replace by a link meanwhile. The layer set here is
// SQLite's unix layer in every step but that one: such a path is kept exactly as given, so that
// each file SQLite makes or opens beside it (named by it and an ending) and the folder it flushes
// are reached through the held folder.

struct sqlite3_vfs;

namespace harvo::db {

// Whether SQLite is handed `name` as it is: a name inside a folder held by descriptor.
bool is_held_folder_name(const char* name);

// Registers the layer, built on `unix` (SQLite's unix layer, whose system calls it shares), as the
// one every connection uses. Once, before the first connection.
void use_held_folder_names(sqlite3_vfs* unix);

}  // namespace harvo::db
