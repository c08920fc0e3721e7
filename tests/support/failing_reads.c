// Preloaded into the tests (LD_PRELOAD) to stand for a disk that fails: every read of one file,
// through any descriptor, fails with EIO from a given read on. The tests find the switch below at
// run time; without it they are skipped. Only reads fail: the file opens, and its size and
// locks are as they are, as on a stick whose blocks cannot be read any more.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static atomic_bool failing;
static atomic_ulong failing_dev;
static atomic_ulong failing_ino;
static atomic_long from_nth;
static atomic_long reads_seen;

// Makes the reads of the file at `path` fail from its `from_nth_read` read on (the first is 1),
// counted from now; a null path makes every read succeed again. Answers -1 when there is no such
// file.
__attribute__((visibility("default"))) int harvo_fail_reads_of(const char* path, long from_nth_read) {
  atomic_store(&failing, 0);
  if (path == NULL) return 0;
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  atomic_store(&failing_dev, (unsigned long)st.st_dev);
  atomic_store(&failing_ino, (unsigned long)st.st_ino);
  atomic_store(&from_nth, from_nth_read);
  atomic_store(&reads_seen, 0);
  atomic_store(&failing, 1);
  return 0;
}

// Whether this read of `fd` fails; counts it when it is one of the file's.
static int fails(int fd) {
  if (!atomic_load(&failing)) return 0;
  const int saved = errno;
  struct stat st;
  const int known = fstat(fd, &st) == 0;
  errno = saved;
  if (!known || (unsigned long)st.st_dev != atomic_load(&failing_dev) ||
      (unsigned long)st.st_ino != atomic_load(&failing_ino)) {
    return 0;
  }
  return atomic_fetch_add(&reads_seen, 1) + 1 >= atomic_load(&from_nth);
}

typedef ssize_t (*read_fn)(int, void*, size_t);
typedef ssize_t (*pread_fn)(int, void*, size_t, off_t);
typedef ssize_t (*pread64_fn)(int, void*, size_t, off64_t);

// The next definitions after this library's: the C library's, or a sanitizer's before them. Found
// when the library is loaded, before any thread runs, or at a read that comes even earlier.
static read_fn real_read;
static pread_fn real_pread;
static pread64_fn real_pread64;

static void find_next(void) {
  void* found = dlsym(RTLD_NEXT, "read");
  memcpy(&real_read, &found, sizeof found);
  found = dlsym(RTLD_NEXT, "pread");
  memcpy(&real_pread, &found, sizeof found);
  found = dlsym(RTLD_NEXT, "pread64");
  memcpy(&real_pread64, &found, sizeof found);
}

__attribute__((constructor)) static void load(void) { find_next(); }

ssize_t read(int fd, void* buffer, size_t count) {
  if (real_read == NULL) find_next();
  if (fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real_read(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (real_pread == NULL) find_next();
  if (fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real_pread(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  if (real_pread64 == NULL) find_next();
  if (fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real_pread64(fd, buffer, count, offset);
}
