// Preloaded into the tests of the order in which files reach the disk (LD_PRELOAD): while a record
// runs, every flush of a file or a folder (fsync, fdatasync) and every rename is written down in
// the order the process made them, each with the full paths it concerned, for the test to read
// back. Every call goes on to the C library as it is. The tests find the switches below at run
// time; without them they are skipped.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static pthread_mutex_t record_mutex = PTHREAD_MUTEX_INITIALIZER;
static int recording;            // guarded by record_mutex
static char record[1 << 16];     // guarded by record_mutex
static size_t record_length;     // guarded by record_mutex
static int record_cut;           // guarded by record_mutex: the record ran out of room

// Starts a new record (`on` set) or ends the one that runs.
__attribute__((visibility("default"))) void harvo_record_flushes(int on) {
  pthread_mutex_lock(&record_mutex);
  recording = on;
  if (on) {
    record_length = 0;
    record[0] = '\0';
    record_cut = 0;
  }
  pthread_mutex_unlock(&record_mutex);
}

// The lines of the last record, "fsync <path>" or "rename <from> <to>", or nothing when it ran out
// of room. Read once the record has ended.
__attribute__((visibility("default"))) const char* harvo_recorded_flushes(void) {
  pthread_mutex_lock(&record_mutex);
  const char* text = record_cut ? NULL : record;
  pthread_mutex_unlock(&record_mutex);
  return text;
}

static int is_recording(void) {
  pthread_mutex_lock(&record_mutex);
  const int on = recording;
  pthread_mutex_unlock(&record_mutex);
  return on;
}

static void write_down(const char* what, const char* first, const char* second) {
  pthread_mutex_lock(&record_mutex);
  if (recording && !record_cut) {
    const size_t room = sizeof record - record_length;
    const int n = second == NULL ? snprintf(record + record_length, room, "%s %s\n", what, first)
                                 : snprintf(record + record_length, room, "%s %s %s\n", what, first, second);
    if (n < 0 || (size_t)n >= room) {
      record_cut = 1;
    } else {
      record_length += (size_t)n;
    }
  }
  pthread_mutex_unlock(&record_mutex);
}

// The path the system gives the descriptor `fd` now; "?" when it gives none.
static void path_of(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, out, size - 1);
  if (n < 0) {
    snprintf(out, size, "?");
    return;
  }
  out[n] = '\0';
}

// The full path of `name` as reached from the folder `folder` (AT_FDCWD: the working folder).
static void path_at(int folder, const char* name, char* out, size_t size) {
  if (name[0] == '/') {
    snprintf(out, size, "%s", name);
    return;
  }
  char base[PATH_MAX];
  if (folder == AT_FDCWD) {
    if (getcwd(base, sizeof base) == NULL) snprintf(base, sizeof base, "?");
  } else {
    path_of(folder, base, sizeof base);
  }
  snprintf(out, size, "%s/%s", base, name);
}

static void note_flush(int fd) {
  if (!is_recording()) return;
  const int saved = errno;
  char path[PATH_MAX];
  path_of(fd, path, sizeof path);
  write_down("fsync", path, NULL);
  errno = saved;
}

static void note_rename(int from_folder, const char* from, int to_folder, const char* to) {
  if (!is_recording()) return;
  const int saved = errno;
  char from_path[PATH_MAX + 256];
  char to_path[PATH_MAX + 256];
  path_at(from_folder, from, from_path, sizeof from_path);
  path_at(to_folder, to, to_path, sizeof to_path);
  write_down("rename", from_path, to_path);
  errno = saved;
}

typedef int (*sync_fn)(int);
typedef int (*rename_fn)(const char*, const char*);
typedef int (*renameat_fn)(int, const char*, int, const char*);
typedef int (*renameat2_fn)(int, const char*, int, const char*, unsigned int);

// The next definition after this library's: the C library's, or a sanitizer's before it.
#define NEXT(type, name)                      \
  type real_##name;                           \
  do {                                        \
    void* found = dlsym(RTLD_NEXT, #name);    \
    memcpy(&real_##name, &found, sizeof found); \
  } while (0)

// Each call is noted before it is made: a flush or rename that then fails is still one asked for,
// and the tests look at the order asked.
int fsync(int fd) {
  NEXT(sync_fn, fsync);
  note_flush(fd);
  return real_fsync(fd);
}

int fdatasync(int fd) {
  NEXT(sync_fn, fdatasync);
  note_flush(fd);
  return real_fdatasync(fd);
}

int rename(const char* from, const char* to) {
  NEXT(rename_fn, rename);
  note_rename(AT_FDCWD, from, AT_FDCWD, to);
  return real_rename(from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  NEXT(renameat_fn, renameat);
  note_rename(from_folder, from, to_folder, to);
  return real_renameat(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) {
  NEXT(renameat2_fn, renameat2);
  note_rename(from_folder, from, to_folder, to);
  return real_renameat2(from_folder, from, to_folder, to, flags);
}
