#include "cli/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "cli/StandardStream.h"
#include "cli/Steps.h"
#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"

namespace tabulix::cli {

namespace {

// A file that already holds the new text is not written again: a build that finds its time unchanged
// recompiles nothing that includes it.
bool LeftAsItWas(FileReplacement& replacement) {
    if (!replacement.SameAsOld())
        return false;
    replacement.Discard();
    return true;
}

// The outputs' replacements for their lock, which says on standard error when it waits for another
// program.
std::vector<const FileReplacement*> ReplacementsOf(const std::vector<const OutputFile*>& outputs) {
    lockWaitNotice = [](const std::string& folder) {
        Complain("waiting for another program holding the lock of " + folder);
    };
    std::vector<const FileReplacement*> replacements;
    for (const OutputFile* output : outputs)
        replacements.push_back(output ? output->Replacing() : nullptr);
    return replacements;
}

}  // namespace

void InstallSignalCleanup() {
    IgnoreFileSizeSignal();
    tabulix::InstallSignalCleanup();
}

OutputFile::OutputFile(const std::string& path) : shown_(ShownOutput(path)) {
    if (path == "-") {
        text_ = std::make_unique<TextOutputFile>(StandardOutputDescriptor());
        return;
    }
    if (FileDescriptor stream = StandardStreamNamed(path); stream.Get() >= 0) {
        text_ = std::make_unique<TextOutputFile>(std::move(stream));
        return;
    }
    OutputTarget target = OpenOutput(path, NewFile::ThroughTemporary);
    replacement_ = std::move(target.replacement);
    text_ = std::make_unique<TextOutputFile>(std::move(target.fd));
}

Replacement::Replacement(const std::vector<const OutputFile*>& outputs) : lock_(ReplacementsOf(outputs)) {}

Replacement::~Replacement() {
    if (done_) {
        held_.HoldToTheEnd();
        return;
    }
    for (auto it = committed_.rbegin(); it != committed_.rend(); ++it)
        (*it)->replacement_->PutBack();
    // Never left silently: the run fails, and the user is to find the file.
    const auto tell = [](const OutputFile* output) noexcept {
        const std::string& old = output->replacement_->OldName();
        if (old.empty())
            return;
        try {
            Complain(output->shown_ + ": the old file is left as " + old);
        } catch (const std::exception&) {
            // No memory for the message: the failure itself is still told.
        }
    };
    for (const OutputFile* output : committed_)
        tell(output);
    if (failed_)
        tell(failed_);
}

void Replacement::Commit(OutputFile& output) {
    if (!output.replacement_ || LeftAsItWas(*output.replacement_))
        return;
    try {
        output.replacement_->Commit(true);
    } catch (...) {
        failed_ = &output;
        throw;
    }
    committed_.push_back(&output);
}

void Replacement::Done() {
    done_ = true;
    std::string failed;
    for (const OutputFile* output : committed_) {
        FileReplacement& replacement = *output->replacement_;
        const std::string old = replacement.OldName();
        try {
            replacement.DropOld();
        } catch (const EInOutError& e) {
            if (failed.empty())
                failed = output->shown_ + ": cannot remove the replaced file, left as " + old + ": " +
                         std::strerror(e.SystemError());
        }
    }
    if (!failed.empty())
        throw StepFailure(failed);
}

}  // namespace tabulix::cli
