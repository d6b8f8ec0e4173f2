#pragma once
// Where one text of the command line goes, and how it gets there safely. A regular file (or a name not
// yet taken) is replaced through a temporary file beside it (see FileReplacement); devices, pipes,
// standard output and a path naming the file of an open standard stream are written directly.

#include <signal.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/FileReplacement.h"
#include "convert/TextOutputFile.h"

namespace tabulix::cli {

class OutputFile {
  public:
    // "-" is standard output. Throws EInOutError when the file (or its temporary file) cannot be
    // created.
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A temporary file that was never committed is removed.
    ~OutputFile() = default;

    TextOutputFile& Text() { return *text_; }
    // Writes out what is buffered and closes: the last step that can fail for want of room.
    void Close() { text_->Close(); }

  private:
    friend class Replacement;
    std::optional<FileReplacement> replacement_;  // none for a direct write
    std::unique_ptr<TextOutputFile> text_;
};

// Puts outputs in place together: should one fail, those committed before it are put back when the
// object ends, old files byte for byte with their owner and mode. From its start to the end of the run
// the terminating signals are held back, so that none can come between the renames and the undoing,
// and once Done() none can turn the finished run into a failure; after a failure they are let through
// again when the object ends, the old files back.
class Replacement {
  public:
    Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();
    // Throws EInOutError when the rename fails. Each output but the last keeps its old file aside
    // until Done(), to be put back. An existing file that already holds the new text is left as it
    // is, its times included.
    void Commit(OutputFile& output);
    void CommitLast(OutputFile& output);
    void Done();

  private:
    sigset_t previous_;
    std::vector<FileReplacement*> committed_;
    bool done_ = false;
};

// Removes uncommitted temporary files when a terminating signal ends the program (an interrupted build,
// a closed pipe, a time limit); signals ignored at the start (nohup) stay ignored. A file size limit
// fails a write instead of ending the program.
void InstallSignalCleanup();

}  // namespace tabulix::cli
