#pragma once
// Open and save prompts on Qt's own file dialog widget.
//
//     OpenDialog1 = new TOpenDialog(this);
//     if (OpenDialog1->Execute()) ConvertFile(OpenDialog1->FileName, ...);
//
//     SaveDialog1->FileName = preset;                 // a path, folder included
//     if (!SaveDialog1->Execute()) return std::nullopt;
//     return SaveDialog1->FileName;
//
// FileName is a byte path (Qt's file-name encoding). It presets the prompt's folder and name, and holds
// the chosen path after a successful Execute(); a cancelled prompt leaves it unchanged. No filter, title,
// initial folder or default extension of their own; the save prompt does not ask before replacing a file.
// Modal to the whole program; centred horizontally with the top at one third of the free height.
// They store and read no state between runs: no settings file, no history.

#include <QObject>
#include <string>

class QFileDialog;

namespace tabulix {

class TForm;

class TFileDialog : public QObject {
  public:
    // Shows the prompt modally; true when a file was chosen.
    bool Execute();

    std::string FileName;

  protected:
    TFileDialog(TForm* owner, bool save);

  private:
    QString PresetText() const;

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
