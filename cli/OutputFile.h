#pragma once
// Where one text of the command line goes, and how it gets there safely. A regular file (or a name not
// yet taken) is written to a temporary file beside it and renamed over it only once complete, so a
// failure leaves the old file exactly as it was and creates none; devices, pipes and standard output
// are written directly.

#include <memory>
#include <string>

#include "convert/RuntimeFile.h"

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
    // Puts the closed temporary file in place of the output (nothing to do for a direct write).
    void Commit();
    // Whether the text goes straight to the output (a device, a pipe, standard output), so that what
    // reached it cannot be taken back.
    bool WritesInPlace() const { return temporary_.Path().empty(); }

  private:
    // The temporary file's name while it exists: removed with the object (also when the constructor
    // fails after creating it) or on a fatal signal, unless committed.
    class Pending {
      public:
        Pending() = default;
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        ~Pending() { Remove(); }
        void Set(std::string path);
        const std::string& Path() const { return path_; }
        void Remove();
        void Forget();

      private:
        std::string path_;
    };

    std::string target_;  // what the temporary file replaces: the output, or a link's target
    Pending temporary_;   // empty for a direct write
    std::unique_ptr<TextOutputFile> text_;
};

// Removes uncommitted temporary files when a signal ends the program (an interrupted build, a closed
// pipe), and lets a file size limit fail a write instead of ending the program.
void InstallSignalCleanup();

}  // namespace tabulix::cli
