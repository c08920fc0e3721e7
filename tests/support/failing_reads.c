// Preloaded into the tests (LD_PRELOAD) to stand for a disk that fails: the reads of one file,
// through any descriptor, fail with EIO from a given read on (or only within a window of reads, as
// a disk that fails once and answers on the next try); or its opens fail with a given error; or
// every write to any file of one disk fails, or every lock asked there. And for another user of a shared folder, or another
// program, who acts the moment before a name of ours is opened or the moment after. The
// tests find the switches below at run time; without them they are skipped. Otherwise the file
// is as it is: its size and locks, and every read outside the window, as on a stick whose blocks
// cannot all be read any more.
//
// A process that cannot call the switches (the test server under a browser test) is armed by a
// signal once it has started: HARVO_FAILING_READS_FILE names the file and HARVO_FAILING_READS_FROM
// the read, counted from the signal SIGUSR2, from which its reads fail; the next SIGUSR2 makes the
// disk answer again, and so on. With HARVO_FAILING_READS_AT_LOAD set as well, the reads are
// counted, and fail, from the start of the process, as if the signal had come then.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static atomic_bool failing;
static atomic_ulong failing_dev;
static atomic_ulong failing_ino;
static atomic_long first_failing;
static atomic_long last_failing;
static atomic_long reads_seen;

static atomic_bool failing_writes;
static atomic_ulong write_dev;

static atomic_bool failing_locks;
static atomic_ulong locks_dev;

static atomic_bool failing_opens;
static atomic_ulong open_dev;
static atomic_ulong open_ino;
static atomic_int open_error;

// Makes the reads of the file at `path` numbered `first_read` to `last_read` fail (the first read
// from now is 1; a negative `last_read` has no end); a null path makes every read succeed again.
// Answers -1 when there is no such file. The reads are counted from now whether they fail or not.
__attribute__((visibility("default"))) int harvo_fail_reads_between(const char* path, long first_read,
                                                                    long last_read) {
  atomic_store(&failing, 0);
  if (path == NULL) return 0;
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  atomic_store(&failing_dev, (unsigned long)st.st_dev);
  atomic_store(&failing_ino, (unsigned long)st.st_ino);
  atomic_store(&first_failing, first_read);
  atomic_store(&last_failing, last_read < 0 ? LONG_MAX : last_read);
  atomic_store(&reads_seen, 0);
  atomic_store(&failing, 1);
  return 0;
}

// From the `from_nth_read` read on, counted from now.
__attribute__((visibility("default"))) int harvo_fail_reads_of(const char* path, long from_nth_read) {
  return harvo_fail_reads_between(path, from_nth_read, -1);
}

// The reads of the file of the last harvo_fail_reads_between seen since it, failed or not.
__attribute__((visibility("default"))) long harvo_reads_seen(void) { return atomic_load(&reads_seen); }

// Makes every open of the file at `path` fail with `error`; a null path makes them succeed again.
// Answers -1 when there is no such file.
__attribute__((visibility("default"))) int harvo_fail_opens_of(const char* path, int error) {
  atomic_store(&failing_opens, 0);
  if (path == NULL) return 0;
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  atomic_store(&open_dev, (unsigned long)st.st_dev);
  atomic_store(&open_ino, (unsigned long)st.st_ino);
  atomic_store(&open_error, error);
  atomic_store(&failing_opens, 1);
  return 0;
}

// Makes every write to a file of the disk that holds `path` fail with EIO; a null path makes them
// succeed again. Answers -1 when there is no such path.
__attribute__((visibility("default"))) int harvo_fail_writes_on(const char* path) {
  atomic_store(&failing_writes, 0);
  if (path == NULL) return 0;
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  atomic_store(&write_dev, (unsigned long)st.st_dev);
  atomic_store(&failing_writes, 1);
  return 0;
}

// Makes every lock asked of a file of the disk that holds `path` (fcntl's record locks, and the
// question whether one is held) fail with ENOLCK, as on a share whose lock service does not run; a
// null path makes them answer again. Answers -1 when there is no such path.
__attribute__((visibility("default"))) int harvo_fail_locks_on(const char* path) {
  atomic_store(&failing_locks, 0);
  if (path == NULL) return 0;
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  atomic_store(&locks_dev, (unsigned long)st.st_dev);
  atomic_store(&failing_locks, 1);
  return 0;
}

// Whether the lock `cmd` asked of `fd` fails: a record lock of a file of that disk.
static int lock_fails(int fd, int cmd) {
  if (!atomic_load(&failing_locks)) return 0;
  switch (cmd) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW: break;
    default: return 0;
  }
  const int saved = errno;
  struct stat st;
  const int on_disk = fstat(fd, &st) == 0 && (unsigned long)st.st_dev == atomic_load(&locks_dev);
  errno = saved;
  return on_disk;
}

// Whether a write to `fd` fails: it is a file of the failing disk.
static int write_fails(int fd) {
  if (!atomic_load(&failing_writes)) return 0;
  const int saved = errno;
  struct stat st;
  const int on_disk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (unsigned long)st.st_dev == atomic_load(&write_dev);
  errno = saved;
  return on_disk;
}

// What acts once at an open of a name that starts with a prefix: before it, or once it has opened.
struct acting {
  char prefix[256];
  _Atomic(void (*)(const char*)) act;
};
static struct acting before_opening;
static struct acting after_opening;

static void set_acting(struct acting* acting, const char* prefix, void (*act)(const char*)) {
  atomic_store(&acting->act, NULL);
  if (act == NULL || strlen(prefix) >= sizeof acting->prefix) return;
  strcpy(acting->prefix, prefix);
  atomic_store(&acting->act, act);
}

// Calls `act` once, with the name as it was given, the moment before a file or folder whose last
// name starts with `prefix` is next opened: what another user of a shared folder may do between two
// steps of ours. A null `act` calls nothing.
__attribute__((visibility("default"))) void harvo_act_before_opening(const char* prefix, void (*act)(const char*)) {
  set_acting(&before_opening, prefix, act);
}

// The same, the moment after such a name has been opened: what another program may do between the
// open and our next step.
__attribute__((visibility("default"))) void harvo_act_after_opening(const char* prefix, void (*act)(const char*)) {
  set_acting(&after_opening, prefix, act);
}

static void act_at(struct acting* acting, const char* path) {
  if (atomic_load(&acting->act) == NULL) return;
  const char* name = strrchr(path, '/');
  name = name == NULL ? path : name + 1;
  if (strncmp(name, acting->prefix, strlen(acting->prefix)) != 0) return;
  void (*act)(const char*) = atomic_exchange(&acting->act, NULL);
  if (act != NULL) act(path);
}

static void act_before_opening(const char* path) { act_at(&before_opening, path); }

// Answers `fd`, after the act of a name that opened.
static int act_after_opening(const char* path, int fd) {
  if (fd >= 0) act_at(&after_opening, path);
  return fd;
}

// Whether `fd` is the file of (dev, ino).
static int is_file(int fd, unsigned long dev, unsigned long ino) {
  const int saved = errno;
  struct stat st;
  const int known = fstat(fd, &st) == 0;
  errno = saved;
  return known && (unsigned long)st.st_dev == dev && (unsigned long)st.st_ino == ino;
}

// Whether this read of `fd` fails; counts it when it is one of the file's.
static int fails(int fd) {
  if (!atomic_load(&failing)) return 0;
  if (!is_file(fd, atomic_load(&failing_dev), atomic_load(&failing_ino))) return 0;
  const long nth = atomic_fetch_add(&reads_seen, 1) + 1;
  return nth >= atomic_load(&first_failing) && nth <= atomic_load(&last_failing);
}

typedef ssize_t (*read_fn)(int, void*, size_t);
typedef ssize_t (*pread_fn)(int, void*, size_t, off_t);
typedef ssize_t (*pread64_fn)(int, void*, size_t, off64_t);
typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
typedef ssize_t (*pwrite64_fn)(int, const void*, size_t, off64_t);
typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);
typedef int (*fcntl_fn)(int, int, ...);

// The next definitions after this library's: the C library's, or a sanitizer's before them. Found
// when the library is loaded, before any thread runs, or at a call that comes even earlier.
static read_fn real_read;
static pread_fn real_pread;
static pread64_fn real_pread64;
static write_fn real_write;
static pwrite_fn real_pwrite;
static pwrite64_fn real_pwrite64;
static open_fn real_open;
static open_fn real_open64;
static openat_fn real_openat;
static openat_fn real_openat64;
static fcntl_fn real_fcntl;
static fcntl_fn real_fcntl64;

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

static void find_next(void) {
  void* found = next("read");
  memcpy(&real_read, &found, sizeof found);
  found = next("pread");
  memcpy(&real_pread, &found, sizeof found);
  found = next("pread64");
  memcpy(&real_pread64, &found, sizeof found);
  found = next("write");
  memcpy(&real_write, &found, sizeof found);
  found = next("pwrite");
  memcpy(&real_pwrite, &found, sizeof found);
  found = next("pwrite64");
  memcpy(&real_pwrite64, &found, sizeof found);
  found = next("open");
  memcpy(&real_open, &found, sizeof found);
  found = next("open64");
  memcpy(&real_open64, &found, sizeof found);
  found = next("openat");
  memcpy(&real_openat, &found, sizeof found);
  found = next("openat64");
  memcpy(&real_openat64, &found, sizeof found);
  found = next("fcntl");
  memcpy(&real_fcntl, &found, sizeof found);
  found = next("fcntl64");
  memcpy(&real_fcntl64, &found, sizeof found);
}

// What the signal arms, read from the environment when the library loads.
static char signalled_file[4096];
static long signalled_from;

static void switch_on_signal(int signal) {
  (void)signal;
  const int saved = errno;
  (void)harvo_fail_reads_of(atomic_load(&failing) ? NULL : signalled_file, signalled_from);
  errno = saved;
}

__attribute__((constructor)) static void load(void) {
  find_next();
  const char* file = getenv("HARVO_FAILING_READS_FILE");
  const char* from = getenv("HARVO_FAILING_READS_FROM");
  if (file == NULL || from == NULL || strlen(file) >= sizeof signalled_file) return;
  strcpy(signalled_file, file);
  signalled_from = strtol(from, NULL, 10);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = switch_on_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  (void)sigaction(SIGUSR2, &action, NULL);
  if (getenv("HARVO_FAILING_READS_AT_LOAD") != NULL) switch_on_signal(SIGUSR2);
}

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

ssize_t write(int fd, const void* buffer, size_t count) {
  if (real_write == NULL) find_next();
  if (write_fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real_write(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (real_pwrite == NULL) find_next();
  if (write_fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real_pwrite(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  if (real_pwrite64 == NULL) find_next();
  if (write_fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real_pwrite64(fd, buffer, count, offset);
}

// An opened descriptor of the file whose opens fail is closed again, and the open answers the
// error: the file is known by what was opened, whatever the name or the folder it was reached by.
static int opened(int fd) {
  if (fd < 0 || !atomic_load(&failing_opens)) return fd;
  if (!is_file(fd, atomic_load(&open_dev), atomic_load(&open_ino))) return fd;
  close(fd);
  errno = atomic_load(&open_error);
  return -1;
}

// The mode is passed on only where the flags say that there is one.
static mode_t mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  if (real_open == NULL) find_next();
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  act_before_opening(path);
  return act_after_opening(path, opened(real_open(path, flags, mode)));
}

int open64(const char* path, int flags, ...) {
  if (real_open64 == NULL) find_next();
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  act_before_opening(path);
  return act_after_opening(path, opened(real_open64(path, flags, mode)));
}

int openat(int folder, const char* path, int flags, ...) {
  if (real_openat == NULL) find_next();
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  act_before_opening(path);
  return act_after_opening(path, opened(real_openat(folder, path, flags, mode)));
}

int openat64(int folder, const char* path, int flags, ...) {
  if (real_openat64 == NULL) find_next();
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  act_before_opening(path);
  return act_after_opening(path, opened(real_openat64(folder, path, flags, mode)));
}

// Answers the lock `cmd` asked of `fd`, or passes it to `real`; its argument, where a command takes
// one, is passed on as the C library reads it: one word.
static int lock_or_pass(fcntl_fn real, int fd, int cmd, va_list args) {
  void* arg = va_arg(args, void*);
  if (lock_fails(fd, cmd)) {
    errno = ENOLCK;
    return -1;
  }
  return real(fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...) {
  if (real_fcntl == NULL) find_next();
  va_list args;
  va_start(args, cmd);
  const int answer = lock_or_pass(real_fcntl, fd, cmd, args);
  va_end(args);
  return answer;
}

int fcntl64(int fd, int cmd, ...) {
  if (real_fcntl64 == NULL) find_next();
  va_list args;
  va_start(args, cmd);
  const int answer = lock_or_pass(real_fcntl64, fd, cmd, args);
  va_end(args);
  return answer;
}
