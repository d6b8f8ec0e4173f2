#pragma once
// Open and save prompts on Windows' own (GetOpenFileNameW, GetSaveFileNameW).
//
//     OpenDialog1 = new TOpenDialog(this);
//     if (OpenDialog1->Execute()) ConvertFile(OpenDialog1->FileName, ...);
//
//     SaveDialog1->FileName = preset;                 // a path, folder included
//     if (!SaveDialog1->Execute()) return std::nullopt;
//     return SaveDialog1->FileName;
//
// FileName is a UTF-8 path. It presets the prompt's folder and name, and holds the chosen path after a
// successful Execute(); a cancelled or failed prompt leaves it unchanged. No filter, title, initial
// folder or default extension of their own; of the options only the one that hides the read-only check
// box: the open prompt takes a name that does not exist, the save prompt does not ask before replacing a
// file. The name field holds up to 259 characters. Modal to the whole program; centred horizontally
// with the top at one third of the free height.

#include <string>

#include "components/Controls.h"

namespace tabulix {

class TForm;

class TFileDialog : public TComponent {
  public:
    // Shows the prompt modally; true when a file was chosen.
    bool Execute();

    std::string FileName;

  protected:
    TFileDialog(TForm* owner, bool save);

  private:
    TForm* owner_;
    bool save_;
};

class TOpenDialog : public TFileDialog {
  public:
    explicit TOpenDialog(TForm* owner) : TFileDialog(owner, false) {}
};

class TSaveDialog : public TFileDialog {
  public:
    explicit TSaveDialog(TForm* owner) : TFileDialog(owner, true) {}
};

}  // namespace tabulix
