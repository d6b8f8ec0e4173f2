#include "convert/ConvertFile.h"

#include "convert/ArrayWriter.h"
#include "convert/PathNames.h"
#include "convert/RuntimeFile.h"

namespace tabulix {

void ConvertFile(const std::string& inputPath, const SavePrompt& savePrompt,
                 const CurrentWidth& currentWidth) {
    const std::optional<std::string> outputPath = savePrompt(DefaultOutputName(inputPath));
    if (!outputPath)
        return;  // cancelled: nothing is opened, read or created

    // The input is read whole and closed before the output is created, so the output may replace it.
    const InputBytes input = ReadWholeFile(inputPath);
    TextOutputFile output(*outputPath);
    const ElementWidth width = currentWidth();
    WriteArraySource(output, input.Data(), input.Size(), width, IdentifierFor(*outputPath));
    output.Close();
}

}  // namespace tabulix
