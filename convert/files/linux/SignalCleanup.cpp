// The Linux side's cleanup at a program's end by a signal: the slots the handler finds the temporary
// files in, the handler, and the signals held back.

#include "convert/files/SignalCleanup.h"

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>

#include "convert/files/linux/PendingTemporaries.h"

namespace tabulix {

namespace {

// The temporary files a signal handler may have to remove, as names in open folders, in storage of
// their own: a handler may run in any of the program's threads and after any fault, and needs nothing
// but these. A program writes at most a few files at a time; a slot's name is set before it is marked
// ready and unmarked before it is taken again.
struct PendingTemporary {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
PendingTemporary pendingTemporaries[8];

void RemovePendingTemporaries() noexcept {
    for (const PendingTemporary& slot : pendingTemporaries) {
        if (slot.ready.load())
            ::unlinkat(slot.folder, slot.name, 0);
    }
}

}  // namespace

namespace linux_files {

int Publish(int folder, const std::string& name) {
    if (name.size() > NAME_MAX)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(pendingTemporaries)); ++i) {
        PendingTemporary& slot = pendingTemporaries[i];
        bool free = false;
        if (!slot.taken.compare_exchange_strong(free, true))
            continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.ready.store(true);
        return i;
    }
    return -1;
}

void Unpublish(int& index) {
    if (index < 0)
        return;
    pendingTemporaries[index].ready.store(false);
    pendingTemporaries[index].taken.store(false);
    index = -1;
}

SignalsHeld::SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace linux_files

namespace {

// The signals whose default ends the program (SIGKILL and SIGSTOP aside, which no program can handle).
sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                             SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                             SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS})
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

struct sigaction previousActions[_NSIG];

extern "C" void RemoveTemporariesAndEnd(int signal, siginfo_t* info, void*) {
    RemovePendingTemporaries();
    // A fault the kernel raised at an instruction of the program's own (si_code above 0): whatever
    // handled it before (a sanitizer's report, or the default's core) takes it as the instruction runs
    // again.
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    if (fault && info && info->si_code > 0) {
        ::sigaction(signal, &previousActions[signal], nullptr);
        return;
    }
    // Sent by another program (or by this one, as abort() does): it ends the program as it would have,
    // once the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void InstallSignalCleanup() {
    const sigset_t signals = EndingSignals();
    for (int signal = 1; signal < _NSIG; ++signal) {
        if (sigismember(&signals, signal) != 1 ||
            ::sigaction(signal, nullptr, &previousActions[signal]) != 0 ||
            previousActions[signal].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_sigaction = RemoveTemporariesAndEnd;
        action.sa_flags = SA_SIGINFO;
        action.sa_mask = signals;
        ::sigaction(signal, &action, nullptr);
    }
}

// EndingSignalsHeld keeps one bit for each signal's number.
static_assert(_NSIG - 1 <= 64, "a signal's number beyond the bits that hold it");

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t held = EndingSignals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    for (int signal = 1; signal < _NSIG; ++signal) {
        if (sigismember(&held, signal) == 1 && sigismember(&previous, signal) == 1)
            alreadyHeld_ |= std::uint64_t{1} << (signal - 1);
    }
}

EndingSignalsHeld::~EndingSignalsHeld() {
    if (!held_)
        return;
    // Only those it held: the thread's mask is otherwise as it was.
    sigset_t release = EndingSignals();
    for (int signal = 1; signal < _NSIG; ++signal) {
        if ((alreadyHeld_ >> (signal - 1)) & 1)
            sigdelset(&release, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &release, nullptr);
}

}  // namespace tabulix
