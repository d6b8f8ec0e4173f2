#include "convert/ConvertFile.h"

#include <memory>
#include <optional>
#include <utility>

#include "convert/files/FileReplacement.h"
#include "convert/files/InputBytes.h"
#include "convert/files/JobIdentifier.h"
#include "convert/files/TextOutputFile.h"
#include "convert/format/ArrayWriter.h"
#include "convert/format/PathNames.h"

namespace tabulix {

// The steps in their order, each checked as it runs, so the first to fail is the failure told: the input
// is read whole and closed before the output is created (it may be the input itself), and a failed read
// leaves no output behind.
void ConvertFile(const std::string& inputPath, const SavePrompt& savePrompt,
                 const CurrentWidth& currentWidth) {
    const std::optional<std::string> outputPath = savePrompt(DefaultOutputName(inputPath));
    if (!outputPath)
        return;  // cancelled: nothing is opened, read or created
    const InputBytes input = ReadWholeFile(inputPath);
    // An existing file (the input itself, perhaps) is replaced only by a complete text, through a
    // temporary file beside it; a new one is created, and anything else written where the path leads.
    OutputTarget target = OpenOutput(*outputPath, NewFile::InPlace);
    TextOutputFile output(std::move(target.fd));
    WriteArraySource(output, input.Data(), input.Size(), SettleWidth(currentWidth()),
                     JobIdentifierFor(*outputPath));
    output.Close();
    // A new file written in place is on the disk once closed; a replacement's text before the swap.
    if (target.syncClosed)
        target.syncClosed();
    if (target.replacement) {
        // In turn with the command line's runs, which put an output and its header in place together.
        const ReplacementLock lock({target.replacement.get()});
        target.replacement->Commit(false);
    }
}

}  // namespace tabulix
