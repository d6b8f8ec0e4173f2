#pragma once
// The cleanup at a program's end by a signal, for the programs' entries, which need nothing else of the
// file layer (convert/files/FileReplacement.h).

namespace tabulix {

// Removes the temporary files of uncommitted replacements when a signal whose default ends the program
// ends it, then lets the signal end it as it would have: at once, with its status. Signals ignored when
// it is called (nohup) stay ignored. A fault of the program itself (a crash) is handed on to whatever
// handled it before. Called at the start (on Windows, where it sets the console's handler, before
// anything else: see cli/windows/ProgramStart.cpp); a second call changes nothing.
void InstallSignalCleanup();

}  // namespace tabulix
