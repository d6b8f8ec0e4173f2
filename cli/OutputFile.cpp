#include "cli/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "cli/StandardStream.h"
#include "cli/Steps.h"
#include "convert/Errors.h"
#include "convert/files/ErrnoCodes.h"

namespace tabulix::cli {

namespace {

// A file that already holds the new text is not written again: a build that finds its time unchanged
// recompiles nothing that includes it. A temporary file that cannot be removed is told in left.
bool LeftAsItWas(const std::string& shown, FileReplacement& replacement, std::vector<std::string>& left) {
    if (!replacement.SameAsOld())
        return false;
    try {
        replacement.Discard();
    } catch (const EInOutError& e) {
        left.push_back(shown + ": cannot remove the temporary file, left as " + replacement.LeftTemporary() +
                       ": " + SystemErrorText(e.SystemError()));
    }
    return true;
}

// Where an undoing left a file of the run's: told, so that the user finds it.
void TellLeft(const std::string& shown, const FileReplacement& replacement) noexcept {
    try {
        if (!replacement.OldName().empty())
            Complain(shown + ": the old file is left as " + replacement.OldName());
        if (!replacement.NewLeft().empty())
            Complain(shown + ": the new file is left as " + replacement.NewLeft());
    } catch (const std::exception&) {
        // No memory for the message: the failure itself is still told.
    }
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
    // Qualified, since the bare name would find this function and call itself.
    tabulix::InstallSignalCleanup();
}

OutputFile::OutputFile(const std::string& path) : shown_(ShownOutput(path)) {
    if (path == "-") {
        text_ = std::make_unique<TextOutputFile>(StandardOutputDescriptor());
        return;
    }
    // Tried before OpenOutput: a rename would part the path from the file the open stream still
    // writes to.
    if (FileDescriptor stream = StandardStreamNamed(path); stream.Get() >= 0) {
        text_ = std::make_unique<TextOutputFile>(std::move(stream));
        return;
    }
    OutputTarget target = OpenOutput(path, NewFile::ThroughTemporary);
    replacement_ = std::move(target.replacement);
    text_ = std::make_unique<TextOutputFile>(std::move(target.fd));
}

OutputFile::~OutputFile() {
    if (!replacement_)
        return;
    text_.reset();  // closed first, as the removal wants
    try {
        replacement_->Discard();
    } catch (const EInOutError&) {
        try {
            Complain(shown_ + ": the temporary file is left as " + replacement_->LeftTemporary());
        } catch (const std::exception&) {
            // No memory for the message: the failure itself is still told.
        }
    }
}

// lock_ is declared before held_, so signals can still end the run while it waits for the lock.
Replacement::Replacement(const std::vector<const OutputFile*>& outputs) : lock_(ReplacementsOf(outputs)) {}

Replacement::~Replacement() {
    if (done_) {
        held_.HoldToTheEnd();
        return;
    }
    for (auto it = committed_.rbegin(); it != committed_.rend(); ++it)
        (*it)->replacement_->PutBack();
    // Never left silently: the run fails, and the user is to find the file.
    for (const OutputFile* output : committed_)
        TellLeft(output->shown_, *output->replacement_);
    if (failed_)
        TellLeft(failed_->shown_, *failed_->replacement_);
    for (const std::string& left : left_) {
        try {
            Complain(left);
        } catch (const std::exception&) {
        }
    }
}

void Replacement::Commit(OutputFile& output) {
    if (!output.replacement_ || LeftAsItWas(output.shown_, *output.replacement_, left_))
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
    std::vector<std::string> failed = std::move(left_);
    for (const OutputFile* output : committed_) {
        FileReplacement& replacement = *output->replacement_;
        const std::string old = replacement.OldName();
        try {
            replacement.DropOld();
        } catch (const EInOutError& e) {
            failed.push_back(output->shown_ + ": cannot remove the replaced file, left as " + old + ": " +
                             std::strerror(e.SystemError()));
        }
    }
    if (failed.empty())
        return;
    for (std::size_t i = 0; i + 1 < failed.size(); ++i)
        Complain(failed[i]);
    throw StepFailure(failed.back());
}

}  // namespace tabulix::cli
