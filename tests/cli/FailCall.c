// Preloaded into tabulix-convert by tests, to make one file call fail as a system would (an I/O error,
// a file system gone read-only, one without files that have no name): TABULIX_FAIL_CALL names the call,
// renameat2, unlinkat, or O_TMPFILE for an openat that makes a file without a name;
// TABULIX_FAIL_NAME is how the name it is given begins (the new name for renameat2, the folder for
// O_TMPFILE); TABULIX_FAIL_ERRNO the errno it fails with. Every other call goes through.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Fails(const char* call, const char* name) {
    const char* failing = getenv("TABULIX_FAIL_CALL");
    const char* prefix = getenv("TABULIX_FAIL_NAME");
    const char* err = getenv("TABULIX_FAIL_ERRNO");
    if (!failing || !prefix || !err || strcmp(failing, call) != 0 ||
        strncmp(name, prefix, strlen(prefix)) != 0)
        return 0;
    errno = atoi(err);
    return 1;
}

int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName, unsigned int flags) {
    if (Fails("renameat2", newName))
        return -1;
    int (*real)(int, const char*, int, const char*, unsigned int);
    *(void**)&real = dlsym(RTLD_NEXT, "renameat2");  // as POSIX has it, for ISO C's sake
    return real(oldFolder, oldName, newFolder, newName, flags);
}

int unlinkat(int folder, const char* name, int flags) {
    if (Fails("unlinkat", name))
        return -1;
    int (*real)(int, const char*, int);
    *(void**)&real = dlsym(RTLD_NEXT, "unlinkat");
    return real(folder, name, flags);
}

int openat(int folder, const char* name, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && Fails("O_TMPFILE", name))
        return -1;
    int (*real)(int, const char*, int, ...);
    *(void**)&real = dlsym(RTLD_NEXT, "openat");
    return real(folder, name, flags, mode);
}
