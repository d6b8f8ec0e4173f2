// For Windows until the file steps have their Windows side: the job's first steps as ConvertFile.cpp has
// them (the default name, the save prompt, the width), then a failure instead of the reading and writing,
// so that the window builds and its tests run. Goes when ConvertFile.cpp builds for Windows.

#include <stdexcept>

#include "convert/ConvertFile.h"
#include "convert/PathNames.h"
#include "convert/SignalCleanup.h"

namespace tabulix {

void ConvertFile(const std::string& inputPath, const SavePrompt& savePrompt, const CurrentWidth& currentWidth) {
    const std::optional<std::string> outputPath = savePrompt(DefaultOutputName(inputPath));
    if (!outputPath)
        return;
    (void)currentWidth();
    throw std::runtime_error("この版では変換できません");
}

// No replacement is ever begun, so none is left to clean up.
void InstallSignalCleanup() {}

}  // namespace tabulix
