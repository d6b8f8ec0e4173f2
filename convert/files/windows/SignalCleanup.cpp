// The Windows side's cleanup at a program's end by a console event: Ctrl+C, Ctrl+Break and the
// console's closing (SetConsoleCtrlHandler) remove the temporary files of uncommitted replacements, once
// any commit under way is done, and end the program as Windows would.

#include "convert/files/SignalCleanup.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "convert/files/windows/PendingTemporaries.h"

namespace tabulix {

namespace {

// What the console handler shares with the program: the temporary files to remove, and whether a
// commit holds the events back.
struct Ending {
    std::mutex mutex;
    std::condition_variable released;
    std::vector<std::pair<int, std::wstring>> pending;  // by the replacement's number
    int nextNumber = 0;
    int held = 0;
    bool heldToTheEnd = false;
};

Ending& TheEnding() {
    static Ending* ending = new Ending;  // never destroyed: the handler may run while the program ends
    return *ending;
}

}  // namespace

namespace windows_files {

int Publish(const std::wstring& path) {
    Ending& e = TheEnding();
    const std::lock_guard lock(e.mutex);
    e.pending.emplace_back(e.nextNumber, path);
    return e.nextNumber++;
}

void Unpublish(int number) {
    Ending& e = TheEnding();
    const std::lock_guard lock(e.mutex);
    std::erase_if(e.pending, [&](const auto& p) { return p.first == number; });
}

}  // namespace windows_files

namespace {

BOOL WINAPI OnConsoleEvent(DWORD) {
    Ending& e = TheEnding();
    std::unique_lock lock(e.mutex);
    // During a commit the event waits for it; after the run's last commit, for the run's end.
    e.released.wait(lock, [&] { return e.held == 0 && !e.heldToTheEnd; });
    for (const auto& [number, path] : e.pending)
        ::DeleteFileW(path.c_str());
    // Ended here, the lock still held, so that no commit of a removed file can start, and with the status
    // Windows' default handler gives (wine's, in 8.0, gives 0: a success). Terminated rather than
    // exited: the C runtime's flush at an exit would wait for ever on a standard stream whose reader
    // has stopped, locked by the thread that was writing it.
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
    Ending& e = TheEnding();
    const std::lock_guard lock(e.mutex);
    ++e.held;
}

EndingSignalsHeld::~EndingSignalsHeld() {
    Ending& e = TheEnding();
    {
        const std::lock_guard lock(e.mutex);
        --e.held;
        if (!held_)
            e.heldToTheEnd = true;
    }
    e.released.notify_all();
}

void InstallSignalCleanup() {
    // Once, however often asked: the program's start installs it before anything else.
    static const bool installed = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    static_cast<void>(installed);
}

}  // namespace tabulix
