#pragma once

// The fresh store that takes the place of a store file that could not serve (fresh_store.hpp)
// holds none of the shop's data until the user enters something in it (a person, a pattern, a
// month, a wish, a record; the shop's name, days and hours that the set-up asks first are no such
// thing) or restores a copy over it. Until then a copy of it could only push the shop's own copies
// out of their keep, and every start on it is told as the one that set the store aside. It is known
// by a mark in its file's header (the number kept for the application's own use), set before it
// takes the store's name, so that no kill leaves it unmarked; its tables are those of any store,
// which a copy check accepts. A restore makes a new file, so a restored store never carries the
// mark.

#include "db/connection.hpp"

namespace harvo::db {

// Marks a fresh store, still nobody's, as made in place of one that could not serve.
Result<void> mark_as_replacement(Connection& fresh);

// Whether `store` is a marked replacement that holds nothing but what a fresh store holds (the
// update check's own settings and what the set-up's first step saves, the shop's row and the step
// reached, aside). A marked store found to hold more loses its mark here, for
// good: so on any store but an untouched replacement the question costs one read of the file's
// header. A store that cannot be read for it counts as one that holds the shop's data.
bool is_untouched_replacement(Connection& store);

}  // namespace harvo::db
