#pragma once

// Whether something that a kill may have left behind (the new file of a write, a scratch folder) may
// still be the work of a program that runs now, on this machine or another. Such work holds a lock
// while it lasts; the system keeps a lock with the file itself on a disk of this machine, so every
// program that reaches it sees the lock. On a network share or a disk served through FUSE, a
// program on another machine, or on a second mount of the same share, takes its locks where this
// one never sees them; there only the time since the thing last changed tells, and nothing that
// changed within the longest work of the program is taken for left behind.

#include <sys/stat.h>

#include <chrono>

#include "files/folder.hpp"

namespace harvo::files {

// Far longer than any write of the program runs (a copy of the store or a restore takes seconds,
// minutes on a slow share), and than the hours by which the clocks of two machines on one share may
// differ; what a kill left there goes at the first start after it.
inline constexpr std::chrono::hours kLongestWork{24};

// Whether every program that writes in `folder` takes its locks where this process sees them: the
// folder lies on a disk of this machine (a block device, or memory), not on a share or a disk that
// another process serves.
bool locks_seen_by_every_writer(const Folder& folder);

// Whether what `st` tells of changed within kLongestWork, or carries a time later than now (a clock
// of another machine that runs ahead).
bool changed_within_longest_work(const struct stat& st);

}  // namespace harvo::files
