#pragma once
// Runs a program (the converter) as a child process, with chosen standard streams and folder, and
// collects its exit status, standard output and standard error, alike on POSIX and on Windows.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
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
    std::string stdinPath;                  // empty: the null device (or the pipe of stdinPiped)
    std::optional<std::string> stdinPiped;  // these bytes through a pipe, written while the child reads
    std::string stdoutPath;                 // empty: collected into CliRun::out
    bool stdoutAppends = false;             // stdoutPath is appended to (it must exist), not made anew
    std::string stderrPath;                 // appended to (it must exist); empty: collected into CliRun::err
    std::filesystem::path folder;           // where the child runs; empty: where the tests run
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

inline CliStreams ThroughPipe(std::string bytes) {
    CliStreams streams;
    streams.stdinPiped = std::move(bytes);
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

// What a program writes on a pipe, gathered by a thread as it comes, so that a test can wait for some
// of it while the program still runs (each system's PipedProgram feeds it).
class GatheredOutput {
  public:
    void Add(const char* bytes, std::size_t size) {
        const std::lock_guard lock(mutex_);
        text_.append(bytes, size);
        changed_.notify_all();
    }
    void End() {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // What came once there are at least size bytes, the output ended, or a minute went by without
    // either (a program that holds its text back).
    std::string AtLeast(std::size_t size) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(1), [&] { return text_.size() >= size || ended_; });
        return text_;
    }
    std::string All() { return AtLeast(std::string::npos); }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    bool ended_ = false;
};

// A program started with pipes as its standard input and output (its error on the null device): the
// test writes to it and reads what it gives while it runs. Each system's side defines it:
//   PipedProgram(program, args); void Write(const std::string&); void CloseInput();
//   std::string AtLeast(std::size_t); std::string All(); int Wait() (status as CliRun's)
class PipedProgram;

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
