#pragma once
// Runs a program (the converter) as a child process, with chosen standard streams and folder, and
// collects its exit status, standard output and standard error, alike on POSIX and on Windows.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tabulix::test {

struct CliRun {
    int status;  // the exit status; on POSIX 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct CliStreams {
    std::string stdinPath;         // empty: the null device
    std::string stdoutPath;        // empty: collected into CliRun::out
    bool stdoutAppends = false;    // stdoutPath is appended to (it must exist), not made anew
    std::string stderrPath;        // appended to (it must exist); empty: collected into CliRun::err
    std::filesystem::path folder;  // where the child runs; empty: where the tests run
#ifndef _WIN32
    // Run in the child just before the program starts, in the folder the child runs in; it may leave
    // with _exit to tell why it could not make its change.
    std::function<void()> inChild;
#endif
};

inline CliStreams FromStdin(std::string path) {
    CliStreams streams;
    streams.stdinPath = std::move(path);
    return streams;
}

inline CliStreams ToStdout(std::string path) {
    CliStreams streams;
    streams.stdoutPath = std::move(path);
    return streams;
}

// The program runs in folder, so that relative paths are taken from there.
inline CliStreams InFolder(std::filesystem::path folder) {
    CliStreams streams;
    streams.folder = std::move(folder);
    return streams;
}

#ifndef _WIN32
inline CliStreams InChild(std::function<void()> change) {
    CliStreams streams;
    streams.inChild = std::move(change);
    return streams;
}
#endif

// Runs program with args and waits for it to end. scratch names a place for the child's collected
// streams where a system needs files for them (beside the test's folder, so that they never show among
// its files).
inline CliRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const CliStreams& streams, const std::filesystem::path& scratch);

// A program started in folder, its standard streams on the null device, not waited for: several run at
// once. Wait() gives its exit status (-1 where a POSIX signal ended it); it is waited for when it goes.
class StartedProgram;
inline StartedProgram StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& folder);

}  // namespace tabulix::test

#ifdef _WIN32
#include "RunProgramWindows.h"
#else
#include "RunProgramPosix.h"
#endif
