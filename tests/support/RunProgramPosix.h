/*
 * Starts programs with fork and exec and reaps them with waitpid: run to the end, driven through
 * pipes, or left running beside others. RunProgram lets the child write to files and reads them
 * after its end, so large output cannot stall it; PipedProgram has a thread pass the output on to
 * GatheredOutput as it comes. Descriptors opened here are close-on-exec, and dup2's copies are
 * not, so of these only the standard streams reach the program. A child whose setup fails leaves
 * with _exit, which runs none of the parent's exit handlers, and its code (123, 126 or 127) shows
 * up as the status.
 */
#pragma once
// The POSIX side of RunProgram.h: fork and exec, the collected streams in files.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestFiles.h"

// POSIX has the program declare this itself. Passed to fexecve, it gives the child the tests'
// environment, with whatever inChild changed in it.
extern char** environ;

namespace tabulix::test {

// exec's argument vector: the program, the arguments, a null; pointing into the strings given.
inline std::vector<char*> ArgumentVector(const char* program, const std::vector<std::string>& args) {
    // exec takes pointers to non-const characters but leaves the strings alone, hence the casts.
    // The vector owns no text: program and args must outlive it.
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

inline CliRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const CliStreams& streams, const std::filesystem::path& scratch) {
    // A suffix on the path itself, not a file inside it: scratch "/t/a" gives "/t/a.stdout" and
    // "/t/a.stderr". Two runs at the same time therefore need different scratch paths.
    const std::string out = scratch.string() + ".stdout", err = scratch.string() + ".stderr";
    int pipeEnds[2] = {-1, -1};
    if (streams.stdinPiped && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        const auto redirect = [](const std::string& path, int flags, int target) {
            const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, target) < 0)
                ::_exit(126);
        };
        if (streams.stdinPiped) {
            if (::dup2(pipeEnds[0], STDIN_FILENO) < 0)
                ::_exit(126);
        } else {
            redirect(streams.stdinPath.empty() ? "/dev/null" : streams.stdinPath, O_RDONLY, STDIN_FILENO);
        }
        // Appending goes without O_CREAT, so a missing file ends the child with 126 instead of
        // being made.
        redirect(streams.stdoutPath.empty() ? out : streams.stdoutPath,
                 streams.stdoutAppends ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        if (streams.stderrPath.empty())
            redirect(err, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        else
            redirect(streams.stderrPath, O_WRONLY | O_APPEND, STDERR_FILENO);
        // Opened before the change, which may drop to a user that cannot reach the build tree.
        const int programFd = ::open(program.c_str(), O_PATH | O_CLOEXEC);
        if (programFd < 0)
            ::_exit(127);
        // After the streams and the program are opened, so that their relative paths are still
        // taken from the tests' folder.
        if (!streams.folder.empty() && ::chdir(streams.folder.c_str()) != 0)
            ::_exit(123);
        if (streams.inChild)
            streams.inChild();
        std::vector<char*> argv = ArgumentVector(program.c_str(), args);
        ::fexecve(programFd, argv.data(), environ);
        ::_exit(127);
    }
    // The parent's copy of the read end has to go first: while it is open, a write would never
    // fail for want of a reader, and a child that left early would leave the loop blocked on a
    // full pipe.
    if (streams.stdinPiped) {
        ::close(pipeEnds[0]);
        // Until the child has all, or has gone without reading the rest.
        const std::string& bytes = *streams.stdinPiped;
        // Writing to a child that has gone would otherwise end the test process itself; ignored,
        // the signal turns into a failed write that ends the loop. Set after the fork, since an
        // ignored signal stays ignored through exec and would change the child's behaviour.
        const auto ignored = ::signal(SIGPIPE, SIG_IGN);
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(pipeEnds[1], bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                break;
            // A write may take only part of the bytes; the next one goes on from there.
            at += static_cast<std::size_t>(n);
        }
        ::signal(SIGPIPE, ignored);
        ::close(pipeEnds[1]);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    // A child ended by SIGKILL (9) gives 137, as a shell would report it.
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), "", ""};
    if (streams.stderrPath.empty())
        run.err = ReadFile(err);
    if (streams.stdoutPath.empty())
        run.out = ReadFile(out);
    std::error_code none;  // neither is there where the stream went elsewhere
    std::filesystem::remove(out, none);
    std::filesystem::remove(err, none);
    return run;
}

class PipedProgram {
  public:
    PipedProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        child_ = ::fork();
        if (child_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null < 0 || ::dup2(in[0], STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 ||
                ::dup2(null, STDERR_FILENO) < 0)
                ::_exit(123);
            std::vector<char*> argv = ArgumentVector(program.c_str(), args);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        // The thread uses this object's output_, so the object must stay where it is: it is
        // neither copied nor moved, and Wait joins the thread before the members go.
        reader_ = std::thread([this, from = out[0]] {
            char block[4096];
            for (ssize_t n; (n = ::read(from, block, sizeof block)) > 0;)
                output_.Add(block, static_cast<std::size_t>(n));
            ::close(from);
            // Reached at the end of the output or on a read error, so that a caller in AtLeast or
            // All does not sit out its full minute.
            output_.End();
        });
    }
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;
    // Input first: a child that reads until its input ends would never finish otherwise, and Wait
    // would block.
    ~PipedProgram() {
        CloseInput();
        Wait();
    }

    void Write(const std::string& bytes) {
        if (::write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write to the program");
    }
    void CloseInput() {
        // The exchange makes a second call do nothing, as when the destructor follows a test's own
        // call.
        if (input_ >= 0)
            ::close(std::exchange(input_, -1));
    }
    std::string AtLeast(std::size_t size) { return output_.AtLeast(size); }
    std::string All() { return output_.All(); }
    int Wait() {
        // Only the first call reaps the child and joins the reader; -1 then marks it as done, and
        // later calls return the status kept.
        if (child_ > 0) {
            int raw = 0;
            ::waitpid(child_, &raw, 0);
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            child_ = -1;
            reader_.join();
        }
        return status_;
    }

  private:
    pid_t child_ = -1;
    int input_ = -1;
    int status_ = -1;
    GatheredOutput output_;
    std::thread reader_;
};

class StartedProgram {
  public:
    explicit StartedProgram(pid_t child) : child_(child) {}
    // The source is left with -1, so that just one object waits for the child.
    StartedProgram(StartedProgram&& other) noexcept : child_(std::exchange(other.child_, -1)) {}
    StartedProgram& operator=(StartedProgram&&) = delete;
    ~StartedProgram() { Wait(); }

    int Wait() {
        if (child_ > 0) {
            int raw = 0;
            // A signal gives -1 here, not 128 and its number as in PipedProgram. After a failed
            // fork child_ is -1 already, and the status stays at its initial -1.
            status_ = ::waitpid(child_, &raw, 0) == child_ && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            child_ = -1;
        }
        return status_;
    }

  private:
    pid_t child_;
    int status_ = -1;
};

inline StartedProgram StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        // The folder changes before execv, so a relative program path would be looked up from the
        // new folder, unlike in RunProgram.
        if (::chdir(folder.c_str()) != 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
            ::dup2(null, STDERR_FILENO) < 0)
            ::_exit(123);
        std::vector<char*> argv = ArgumentVector(program.c_str(), args);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return StartedProgram(child);
}

}  // namespace tabulix::test
