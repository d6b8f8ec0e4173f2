#pragma once
// The plain message box: ShowMessage("TABULIX Version 0.90");
// Caption the application title, no icon, one OK button that is both default and cancel (Enter and Esc
// close it), centred on the primary screen, modal to the whole program.

#include <string>

namespace tabulix {

void ShowMessage(const std::string& text);

}  // namespace tabulix
