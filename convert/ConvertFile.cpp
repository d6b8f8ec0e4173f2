#include "convert/ConvertFile.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "convert/ArrayWriter.h"
#include "convert/InputReading.h"
#include "convert/PathNames.h"
#include "convert/RuntimeFile.h"

namespace tabulix {

void ConvertFile(const std::string& inputPath, const SavePrompt& savePrompt,
                 const CurrentWidth& currentWidth) {
    const std::optional<std::string> outputPath = savePrompt(DefaultOutputName(inputPath));
    if (!outputPath)
        return;  // cancelled: nothing is opened, read or created

    InputReading input(inputPath);
    // A name not yet taken is created at once and written while the rest of the input arrives. Any
    // other output is created only once the input has been read whole and closed: it may be the input
    // itself, and a failed read must leave its old text alone.
    std::optional<TextOutputFile> early;
    try {
        early = TextOutputFile::CreateNew(*outputPath);
        if (early) {
            WriteArrayWhileReading(*early, input, currentWidth(), IdentifierFor(*outputPath));
            early->Close();
            return;
        }
    } catch (...) {
        try {
            input.Finish();
        } catch (...) {
            // The read failed first: as if the output had never been created.
            if (early) {
                early.reset();
                std::error_code ignored;
                std::filesystem::remove(*outputPath, ignored);
            }
            throw;
        }
        throw;
    }
    input.Finish();
    TextOutputFile output(*outputPath);
    WriteArraySource(output, input.Data(), input.Size(), currentWidth(), IdentifierFor(*outputPath));
    output.Close();
}

}  // namespace tabulix
