#include "components/FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "components/Forms.h"
#include "components/ModalScope.h"

namespace tabulix {

namespace {
// The longest name the prompt's name field takes, as the prompts of the program's origin platform did.
constexpr int kMaxNameLength = 259;

class PlacedFileDialog : public QFileDialog {
  public:
    explicit PlacedFileDialog(QWidget* parent) : QFileDialog(parent) { setAttribute(Qt::WA_Moved); }

  protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        detail::PlaceOnScreen(*this, 3);
    }
};
}  // namespace

TFileDialog::TFileDialog(TForm* owner, bool save) : QObject(owner), save_(save) {}

QString TFileDialog::PresetText() const {
    return QFile::decodeName(QByteArray::fromStdString(FileName));
}

bool TFileDialog::Execute() {
    detail::ModalScope scope;
    PlacedFileDialog dialog(qobject_cast<QWidget*>(parent()));
    // Qt's own dialog, so that placement and settings are ours on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name is taken whether the file exists or not, one file only.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (save_)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!FileName.empty()) {
        const QFileInfo preset(PresetText());
        dialog.setDirectory(preset.absolutePath());
        dialog.selectFile(preset.fileName());
    }
    if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
        name->setMaxLength(kMaxNameLength);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    // The dialog holds names as text, and a name that is not valid UTF-8 would come back altered: a preset
    // accepted as shown keeps its own bytes.
    if (FileName.empty() || chosen.first() != QFileInfo(PresetText()).absoluteFilePath())
        FileName = QFile::encodeName(chosen.first()).toStdString();
    return true;
}

}  // namespace tabulix
