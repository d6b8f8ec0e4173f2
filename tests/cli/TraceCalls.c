// Preloaded into tabulix-convert by tests, to see in which order a run puts its files on the disk:
// every fsync (with the path of the file or folder it syncs), rename, flock and linkat (with the path
// of the file it names, for a file without a name "FOLDER/#INODE", as the kernel tells it but for its
// " (deleted)") of the run is appended as a line to the file TABULIX_TRACE_FILE names, before the call is
// made. The calls themselves go through unchanged.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void Trace(const char* call, const char* first, const char* second) {
    const char* trace = getenv("TABULIX_TRACE_FILE");
    if (!trace)
        return;
    char line[3 * 4096 + 64];
    const int n = snprintf(line, sizeof line, "%s %s %s\n", call, first, second);
    const int fd = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (n > 0 && write(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1) < 0) {
    }
    close(fd);
}

// The path a kernel's link stands for, one word: the kernel's " (deleted)" after a file without a name
// cut off.
static void PathOfLink(const char* link, char* path, size_t size) {
    const ssize_t n = readlink(link, path, size - 1);
    path[n > 0 ? n : 0] = '\0';
    const char deleted[] = " (deleted)";
    const size_t length = strlen(path);
    if (length >= sizeof deleted - 1 && strcmp(path + length - (sizeof deleted - 1), deleted) == 0)
        path[length - (sizeof deleted - 1)] = '\0';
}

// The path an open descriptor stands for.
static void PathOf(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    PathOfLink(link, path, size);
}

static void* Real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

int fsync(int fd) {
    char path[4096];
    PathOf(fd, path, sizeof path);
    Trace("fsync", path, "-");
    int (*real)(int);
    *(void**)&real = Real("fsync");  // as POSIX has it, for ISO C's sake
    return real(fd);
}

int fdatasync(int fd) {
    char path[4096];
    PathOf(fd, path, sizeof path);
    Trace("fdatasync", path, "-");
    int (*real)(int);
    *(void**)&real = Real("fdatasync");
    return real(fd);
}

int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName, unsigned int flags) {
    Trace("rename", oldName, newName);
    int (*real)(int, const char*, int, const char*, unsigned int);
    *(void**)&real = Real("renameat2");
    return real(oldFolder, oldName, newFolder, newName, flags);
}

int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName) {
    Trace("rename", oldName, newName);
    int (*real)(int, const char*, int, const char*);
    *(void**)&real = Real("renameat");
    return real(oldFolder, oldName, newFolder, newName);
}

int flock(int fd, int operation) {
    char path[4096];
    PathOf(fd, path, sizeof path);
    Trace("flock", path, "-");
    int (*real)(int, int);
    *(void**)&real = Real("flock");
    return real(fd, operation);
}

int linkat(int oldFolder, const char* oldName, int newFolder, const char* newName, int flags) {
    // The file named, where the name given is the kernel's link to it.
    char path[4096];
    PathOfLink(oldName, path, sizeof path);
    Trace("link", path[0] ? path : oldName, newName);
    int (*real)(int, const char*, int, const char*, int);
    *(void**)&real = Real("linkat");
    return real(oldFolder, oldName, newFolder, newName, flags);
}
