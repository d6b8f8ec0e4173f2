// Preloaded into tabulix-convert by tests, to make one file call fail as a system would (an I/O error,
// a full disk, a file system gone read-only). Two ways:
// - by name: TABULIX_FAIL_CALL names the call, renameat2, unlinkat, or O_TMPFILE for an openat that
//   makes a file without a name (a file system without them); TABULIX_FAIL_NAME is how the name it is
//   given begins (the new name for renameat2, the folder for O_TMPFILE); TABULIX_FAIL_ERRNO the errno
//   it fails with;
// - by count, over every file call below: TABULIX_COUNT_FILE names a file to which each call's name is
//   appended as a line, as it is made; TABULIX_FAIL_CALL with TABULIX_FAIL_NTH (from 1) makes that
//   call's n-th occurrence fail with TABULIX_FAIL_ERRNO, once.
// Every other call goes through. A failed close closes all the same, as the system's does.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

static void* Real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

// Appended by the system call itself, so that the counting makes no call it counts.
static void Count(const char* call) {
    const char* file = getenv("TABULIX_COUNT_FILE");
    if (!file)
        return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char line[64];
    const int n = snprintf(line, sizeof line, "%s\n", call);
    if (n > 0)
        syscall(SYS_write, fd, line, (size_t)n);
    syscall(SYS_close, fd);
}

// Whether this occurrence of call is the one to fail by count; errno set for it then.
static int FailsNow(const char* call) {
    const int saved = errno;
    Count(call);
    errno = saved;
    const char* failing = getenv("TABULIX_FAIL_CALL");
    const char* nth = getenv("TABULIX_FAIL_NTH");
    const char* err = getenv("TABULIX_FAIL_ERRNO");
    if (!failing || !nth || !err || strcmp(failing, call) != 0)
        return 0;
    static long seen = 0;
    if (++seen != atol(nth))
        return 0;
    errno = atoi(err);
    return 1;
}

static int MatchesName(const char* call, const char* name) {
    const char* failing = getenv("TABULIX_FAIL_CALL");
    const char* prefix = getenv("TABULIX_FAIL_NAME");
    const char* err = getenv("TABULIX_FAIL_ERRNO");
    if (!failing || !prefix || !err || strcmp(failing, call) != 0 ||
        strncmp(name, prefix, strlen(prefix)) != 0)
        return 0;
    errno = atoi(err);
    return 1;
}

static int FailsByName(const char* call, const char* name) {
    return FailsNow(call) || MatchesName(call, name);
}

// A call that fails, or goes through to the system's; as POSIX has it, for ISO C's sake, the address
// is copied into the function pointer.
#define PASS(type, name, params, args) \
    type name params {                 \
        if (FailsNow(#name))           \
            return -1;                 \
        type(*real) params;            \
        *(void**)&real = Real(#name);  \
        return real args;              \
    }

PASS(ssize_t, read, (int fd, void* buffer, size_t size), (fd, buffer, size))
PASS(ssize_t, write, (int fd, const void* buffer, size_t size), (fd, buffer, size))
PASS(int, fstat, (int fd, struct stat* st), (fd, st))
PASS(int, fstat64, (int fd, struct stat64* st), (fd, st))
PASS(int, stat, (const char* path, struct stat* st), (path, st))
PASS(int, lstat, (const char* path, struct stat* st), (path, st))
PASS(int, fstatat, (int folder, const char* name, struct stat* st, int flags), (folder, name, st, flags))
PASS(int, fstatfs, (int fd, struct statfs* st), (fd, st))
PASS(int, faccessat, (int folder, const char* name, int mode, int flags), (folder, name, mode, flags))
PASS(int, fchmod, (int fd, mode_t mode), (fd, mode))
PASS(int, fchown, (int fd, uid_t user, gid_t group), (fd, user, group))
PASS(int, ftruncate, (int fd, off_t size), (fd, size))
PASS(int, fsync, (int fd), (fd))
PASS(int, fdatasync, (int fd), (fd))
PASS(int, flock, (int fd, int operation), (fd, operation))
PASS(ssize_t, readlink, (const char* path, char* text, size_t size), (path, text, size))
PASS(ssize_t, readlinkat, (int folder, const char* name, char* text, size_t size), (folder, name, text, size))
PASS(int, renameat, (int from, const char* old, int to, const char* name), (from, old, to, name))
PASS(int, linkat, (int from, const char* old, int to, const char* name, int flags),
     (from, old, to, name, flags))
PASS(ssize_t, flistxattr, (int fd, char* names, size_t size), (fd, names, size))
PASS(ssize_t, listxattr, (const char* path, char* names, size_t size), (path, names, size))
PASS(ssize_t, fgetxattr, (int fd, const char* name, void* value, size_t size), (fd, name, value, size))
PASS(ssize_t, getxattr, (const char* path, const char* name, void* value, size_t size),
     (path, name, value, size))
PASS(int, fsetxattr, (int fd, const char* name, const void* value, size_t size, int flags),
     (fd, name, value, size, flags))
PASS(int, fremovexattr, (int fd, const char* name), (fd, name))

int close(int fd) {
    const int fails = FailsNow("close");
    const int err = errno;
    int (*real)(int);
    *(void**)&real = Real("close");
    const int closed = real(fd);
    if (!fails)
        return closed;
    errno = err;
    return -1;
}

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    if (FailsNow("open"))
        return -1;
    int (*real)(const char*, int, ...);
    *(void**)&real = Real("open");
    return real(path, flags, mode);
}

int openat(int folder, const char* name, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    if (FailsNow("openat") || ((flags & O_TMPFILE) == O_TMPFILE && MatchesName("O_TMPFILE", name)))
        return -1;
    int (*real)(int, const char*, int, ...);
    *(void**)&real = Real("openat");
    return real(folder, name, flags, mode);
}

int fcntl(int fd, int command, ...) {
    va_list rest;
    va_start(rest, command);
    void* argument = va_arg(rest, void*);  // an int or a pointer, passed on as it came
    va_end(rest);
    if (FailsNow("fcntl"))
        return -1;
    int (*real)(int, int, ...);
    *(void**)&real = Real("fcntl");
    return real(fd, command, argument);
}

int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName, unsigned int flags) {
    if (FailsByName("renameat2", newName))
        return -1;
    int (*real)(int, const char*, int, const char*, unsigned int);
    *(void**)&real = Real("renameat2");
    return real(oldFolder, oldName, newFolder, newName, flags);
}

int unlinkat(int folder, const char* name, int flags) {
    if (FailsByName("unlinkat", name))
        return -1;
    int (*real)(int, const char*, int);
    *(void**)&real = Real("unlinkat");
    return real(folder, name, flags);
}
