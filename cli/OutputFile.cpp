#include "cli/OutputFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"

namespace tabulix::cli {

namespace {

// The signals whose default ends the program and that others send: an interrupted or timed-out build,
// a closed terminal or pipe, a limit of CPU time. Faults of the program itself (SIGSEGV and the like)
// are left to their default; SIGXFSZ is ignored instead, so that a write past the file size limit
// fails and the failure takes the usual way.
sigset_t CleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGXCPU, SIGPIPE, SIGPOLL, SIGPWR, SIGSYS, SIGSTKFLT})
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

extern "C" void RemoveTemporariesAndDie(int signal) {
    RemovePendingTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The descriptor of an open standard output stream whose file path names: text for it goes through
// the stream, so that an append (">>") stays one.
FileDescriptor StreamOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return FileDescriptor();
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat streamSt {};
        if (::fstat(stream, &streamSt) == 0 && streamSt.st_dev == st.st_dev && streamSt.st_ino == st.st_ino) {
            FileDescriptor fd(::fcntl(stream, F_DUPFD_CLOEXEC, 0));
            if (fd.Get() < 0)
                ThrowForErrno();
            return fd;
        }
    }
    return FileDescriptor();
}

// A file that already holds the new text is not written again: a build that finds its time unchanged
// recompiles nothing that includes it.
bool LeftAsItWas(FileReplacement& replacement) {
    if (!replacement.SameAsOld())
        return false;
    replacement.Discard();
    return true;
}

}  // namespace

void InstallSignalCleanup() {
    std::signal(SIGXFSZ, SIG_IGN);
    const sigset_t signals = CleanupSignals();
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        struct sigaction previous {};
        if (sigismember(&signals, signal) != 1 || ::sigaction(signal, nullptr, &previous) != 0 ||
            previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        action.sa_mask = signals;
        ::sigaction(signal, &action, nullptr);
    }
}

OutputFile::OutputFile(const std::string& path) {
    if (path == "-") {
        text_ = std::make_unique<TextOutputFile>(FileDescriptor(STDOUT_FILENO));
        return;
    }
    if (FileDescriptor stream = StreamOf(path); stream.Get() >= 0) {
        text_ = std::make_unique<TextOutputFile>(std::move(stream));
        return;
    }
    std::optional<FilePlace> place = ReplaceablePlace(path, true);
    if (!place) {
        text_ = std::make_unique<TextOutputFile>(path);
        return;
    }
    replacement_.emplace(std::move(*place), path);
    text_ = std::make_unique<TextOutputFile>(replacement_->TakeDescriptor());
}

Replacement::Replacement() {
    const sigset_t held = CleanupSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

Replacement::~Replacement() {
    if (done_)
        return;
    for (auto it = committed_.rbegin(); it != committed_.rend(); ++it)
        (*it)->PutBack();
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void Replacement::Commit(OutputFile& output) {
    if (!output.replacement_ || LeftAsItWas(*output.replacement_))
        return;
    output.replacement_->Commit(true);
    committed_.push_back(&*output.replacement_);
}

void Replacement::CommitLast(OutputFile& output) {
    if (output.replacement_ && !LeftAsItWas(*output.replacement_))
        output.replacement_->Commit(false);
}

void Replacement::Done() {
    for (FileReplacement* replacement : committed_)
        replacement->DropOld();
    done_ = true;
}

}  // namespace tabulix::cli
