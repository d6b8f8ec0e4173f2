#include "components/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include "components/Forms.h"
#include "components/Rules.h"
#include "components/qt/ModalScope.h"
#include "components/qt/Placement.h"

namespace tabulix {

namespace {
// Qt's file dialog keeps its history, last folder and view in the settings of the organisation
// "QtProject", read when a dialog opens and written when it goes, and offers no way to turn that off. The
// program stores nothing between runs and reads no stored state: while a prompt is up, the settings point
// at a private folder of its own, which goes with what the dialog wrote into it once the dialog is gone.
// The program keeps no settings of its own, so all of them may go there. Between prompts, or if no folder
// can be made, they go nowhere writable.
class ConfinedSettings {
  public:
    ConfinedSettings() : folder_(QDir::tempPath() + QStringLiteral("/tabulix-XXXXXX")) {
        PointAt(folder_.isValid() ? folder_.path() : kNowhere);
    }
    ~ConfinedSettings() {
        folder_.remove();
        PointAt(kNowhere);
    }
    ConfinedSettings(const ConfinedSettings&) = delete;
    ConfinedSettings& operator=(const ConfinedSettings&) = delete;

  private:
    static constexpr QLatin1StringView kNowhere{"/dev/null/tabulix"};  // below a file: never made
    static void PointAt(const QString& path) {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, path);
    }

    QTemporaryDir folder_;
};

}  // namespace

TFileDialog::TFileDialog(TForm* owner, bool save) : QObject(owner), save_(save) {}

QString TFileDialog::PresetText() const {
    return QFile::decodeName(QByteArray::fromStdString(FileName));
}

bool TFileDialog::Execute() {
    const ConfinedSettings settings;  // made before the dialog, so it goes after it
    detail::ModalScope scope;
    detail::PlacedDialog<QFileDialog> dialog(rules::kPromptDivisor, qobject_cast<QWidget*>(parent()));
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
        name->setMaxLength(rules::kMaxFileNameLength);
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
