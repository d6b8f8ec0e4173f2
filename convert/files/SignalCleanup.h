#pragma once
// The cleanup at a program's end by a signal (a console event on Windows), for the programs' entries,
// which need nothing else of the file layer, and the holding back of those signals while a run's
// commits must not be cut short. linux/SignalCleanup.cpp, windows/SignalCleanup.cpp.

#include <cstdint>

namespace tabulix {

// Removes the temporary files of uncommitted replacements when a signal whose default ends the program
// ends it, then lets the signal end it as it would have: at once, with its status. Signals ignored when
// it is called (nohup) stay ignored. A fault of the program itself (a crash) is handed on to whatever
// handled it before. Called at the start (on Windows, where it sets the console's handler, before
// anything else: see cli/windows/ProgramStart.cpp); a second call changes nothing.
void InstallSignalCleanup();

// Holds the signals InstallSignalCleanup handles back from the calling thread while it lives, or, after
// HoldToTheEnd(), for the rest of the program.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
    ~EndingSignalsHeld();
    void HoldToTheEnd() noexcept { held_ = false; }

  private:
    // Linux: those of the signals that the thread held back already, bit N-1 for signal N, to be held
    // still as it ends. Windows holds the console's events by a count of the file layer's own.
    std::uint64_t alreadyHeld_ = 0;
    bool held_ = true;
};

}  // namespace tabulix
