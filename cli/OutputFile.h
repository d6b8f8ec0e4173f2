#pragma once
// Where one text of the command line goes, and how it gets there safely. A regular file (or a name not
// yet taken) is replaced through a temporary file beside it (see FileReplacement); devices, pipes,
// standard output and a path naming the file of an open standard stream are written directly.

#include <memory>
#include <string>
#include <vector>

#include "convert/files/FileReplacement.h"
#include "convert/files/TextOutputFile.h"

namespace tabulix::cli {

class OutputFile {
  public:
    // "-" is standard output. Throws EInOutError when the file (or its temporary file) cannot be
    // created.
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A temporary file that was never committed is removed; where it cannot be, its name is told on
    // standard error.
    ~OutputFile();

    TextOutputFile& Text() { return *text_; }
    // Writes out what is buffered and closes: the last step that can fail for want of room.
    void Close() { text_->Close(); }

    // The replacement through a temporary file, or nothing for a direct write.
    const FileReplacement* Replacing() const noexcept { return replacement_.get(); }

  private:
    friend class Replacement;
    std::string shown_;                             // as messages name it
    std::unique_ptr<FileReplacement> replacement_;  // none for a direct write
    std::unique_ptr<TextOutputFile> text_;
};

// Puts outputs in place together: should one fail, those committed before it are put back when the
// object ends, old files byte for byte with their permissions. It first waits for any other run
// writing into the outputs' folders, and keeps such runs off until it ends, so that two runs never mix
// their files; then the terminating signals are held back to the end of the run, so that none can come
// between the renames and the undoing, and once Done() none can turn the finished run into a failure;
// after a failure they are let through again when the object ends, the old files back. A name an old
// file or a new text is still left under then (the undoing failed) is told on standard error.
class Replacement {
  public:
    explicit Replacement(const std::vector<const OutputFile*>& outputs);
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();
    // Throws EInOutError when the rename fails. Each output keeps its old file aside until Done(), to
    // be put back. An existing file that already holds the new text is left as it is, its times
    // included.
    void Commit(OutputFile& output);
    // Removes the old files kept aside. Throws StepFailure, naming the file and the name its old copy
    // (or the temporary file of a text left as it was) is left under, where one cannot be removed: the
    // new files are in place all the same. Each such name is told, the last as the failure.
    void Done();

  private:
    ReplacementLock lock_;
    EndingSignalsHeld held_;
    std::vector<const OutputFile*> committed_;
    const OutputFile* failed_ = nullptr;  // the output whose commit failed
    std::vector<std::string> left_;       // temporary files of texts left as they were, not removed
    bool done_ = false;
};

// Removes uncommitted temporary files when a signal ends the program (an interrupted build, a closed
// pipe, a time limit, a watchdog); signals ignored at the start (nohup) stay ignored. A file size limit
// fails a write instead of ending the program.
void InstallSignalCleanup();

}  // namespace tabulix::cli
