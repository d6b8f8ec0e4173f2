#pragma once
// Where one text of the command line goes, and how it gets there safely. A regular file (or a name not
// yet taken) is written to a temporary file beside it (beside a link's target) and renamed over it only
// once complete, so a failure leaves the old file exactly as it was and creates none; devices, pipes,
// standard output and a path naming the file of an open standard stream are written directly.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>

#include "cli/FilePlace.h"
#include "convert/RuntimeFile.h"

namespace tabulix::cli {

// A temporary file as a signal handler sees it: set before it is published, cleared after.
struct PendingName {
    int folder;
    const char* name;
};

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
    // Whether the text goes straight to the output (a device, a pipe, standard output), so that what
    // reached it cannot be taken back.
    bool WritesInPlace() const { return !place_; }

  private:
    friend class Replacement;
    // Puts the closed temporary file in place of the output (nothing to do for a direct write). When
    // undoable, the old file is kept under a temporary name until DropOld() or PutBack().
    void Commit(bool undoable);
    // Puts the old file back (or removes the new one, where there was none); where that fails, the old
    // file keeps its temporary name.
    void PutBack() noexcept;
    void DropOld() noexcept;

    // A temporary file's name in the place's folder while it exists: removed with the object (also when
    // the constructor fails after creating it) or on a fatal signal, unless forgotten.
    class Pending {
      public:
        Pending() = default;
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        ~Pending() { Remove(); }
        void Set(int folder, std::string name);
        const std::string& Name() const { return name_; }
        void Remove() noexcept;
        void Forget() noexcept;

      private:
        std::string name_;
        PendingName published_{-1, nullptr};
    };

    std::optional<FilePlace> place_;  // the output's file, or a link's target; none for a direct write
    Pending temporary_;
    // The old file's temporary name while a commit may still be undone; empty where there was none.
    // Never removed but by DropOld(): until then it may be the only name the old file has.
    std::string old_;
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
    // until Done(), to be put back.
    void Commit(OutputFile& output);
    void CommitLast(OutputFile& output);
    void Done();

  private:
    sigset_t previous_;
    std::vector<OutputFile*> committed_;
    bool done_ = false;
};

// Removes uncommitted temporary files when a terminating signal ends the program (an interrupted build,
// a closed pipe, a time limit); signals ignored at the start (nohup) stay ignored. A file size limit
// fails a write instead of ending the program.
void InstallSignalCleanup();

}  // namespace tabulix::cli
