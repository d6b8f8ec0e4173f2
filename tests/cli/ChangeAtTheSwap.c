// Preloaded into tabulix-convert by tests, to change the old file the moment before the run swaps the
// new one in: the first renameat2 that exchanges two names runs the shell command TABULIX_AT_SWAP (in
// the converter's folder) first. Every other call goes through.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName, unsigned int flags) {
    static int done = 0;
    const char* command = getenv("TABULIX_AT_SWAP");
    if ((flags & RENAME_EXCHANGE) && command && !done) {
        done = 1;
        if (system(command) != 0)
            abort();  // the test sees the run end by a signal
    }
    int (*real)(int, const char*, int, const char*, unsigned int);
    *(void**)&real = dlsym(RTLD_NEXT, "renameat2");  // as POSIX has it, for ISO C's sake
    return real(oldFolder, oldName, newFolder, newName, flags);
}
