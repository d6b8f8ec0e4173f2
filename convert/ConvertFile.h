#pragma once
// The conversion job: one input file in, one C array source file out. Knows nothing of any window system;
// the caller supplies the save prompt and the reading of the current width.

#include <functional>
#include <optional>
#include <string>

#include "convert/format/ElementWidth.h"

namespace tabulix {

// Shows the save prompt preset with presetName (a path, folder included) and returns the chosen path,
// or std::nullopt when the user cancelled. Paths are byte strings, used unchanged.
using SavePrompt = std::function<std::optional<std::string>(const std::string& presetName)>;

// Returns the width selector's value at the moment it is called; the job settles it (SettleWidth).
using CurrentWidth = std::function<int()>;

// Runs one conversion of inputPath. Returns quietly when the prompt is cancelled; throws EInOutError or
// EOutOfMemory (convert/Errors.h) when a step fails.
void ConvertFile(const std::string& inputPath, const SavePrompt& savePrompt,
                 const CurrentWidth& currentWidth);

}  // namespace tabulix
