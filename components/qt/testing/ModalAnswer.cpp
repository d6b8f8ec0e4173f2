#include "components/testing/ModalAnswer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace tabulix::testing {

namespace {
constexpr const char* kSeen = "tabulixModalAnswerSeen";

void Dismiss(QWidget* widget) {
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();
    else
        widget->close();
}
}  // namespace

ModalAnswer::ModalAnswer(std::vector<Answer> answers, std::chrono::milliseconds watchdog)
    : answers_(std::move(answers)), watchdog_(watchdog) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { Poll(); });
    poll_.start();
}

ModalAnswer::~ModalAnswer() {
    poll_.stop();
}

void ModalAnswer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!modal || !modal->isVisible()) {
        waitingSince_ = 0;
        return;
    }
    if (!modal->property(kSeen).toBool()) {
        modal->setProperty(kSeen, true);
        waitingSince_ = now;
        if (static_cast<std::size_t>(answered_) < answers_.size()) {
            Answer answer = answers_[static_cast<std::size_t>(answered_++)];
            answer(modal);
        } else {
            ++unexpected_;
            Dismiss(modal);
        }
        return;
    }
    // An answer that left its dialog open: close it rather than hang the test.
    if (waitingSince_ != 0 && now - waitingSince_ > watchdog_.count()) {
        ++unexpected_;
        waitingSince_ = 0;
        Dismiss(modal);
    }
}

void AcceptFileDialog(QWidget* dialog, const QString& path) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files) {
        Dismiss(dialog);
        return;
    }
    // Typed as a user would. selectFile() skips the name field while it has the focus, and a selection the
    // dialog made in its file list once the folder had loaded would win over the typed name.
    if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) {
        // Without its signals: the dialog's completion would select the typed file in its list, which
        // puts the bare name back into the field, resolved against whatever folder the dialog shows.
        const QSignalBlocker quiet(name);
        name->setText(path);
    } else
        files->selectFile(path);
    for (auto* view : files->findChildren<QAbstractItemView*>())
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    QMetaObject::invokeMethod(files, "accept");  // protected in QFileDialog, a slot all the same
}

void AcceptAsShown(QWidget* dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(dialog))
        QMetaObject::invokeMethod(files, "accept");
    else
        Dismiss(dialog);
}

void CancelDialog(QWidget* dialog) {
    Dismiss(dialog);
}

std::string MessageBoxText(QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    return box ? box->text().toStdString() : std::string();
}

std::string DialogCaption(QWidget* dialog) {
    return dialog->windowTitle().toStdString();
}

void ClickOk(QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (box && box->button(QMessageBox::Ok))
        box->button(QMessageBox::Ok)->click();
    else
        Dismiss(dialog);
}

}  // namespace tabulix::testing
