#pragma once
// The real main window, loaded, created and shown, for driving it as a user would; and help for what the
// window tests do again and again: answering its prompts and dropping files on it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>

#include "components/testing/ModalAnswer.h"
#include "ui/Unit1.h"

namespace tabulix::test {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->Loaded();
        form->DoCreate();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    std::unique_ptr<TForm1> form;
};

// The path a file prompt shows preset: its folder and the name in its name field.
inline std::string PresetPath(QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files || files->selectedFiles().isEmpty())
        return {};
    return QFile::encodeName(files->selectedFiles().first()).toStdString();
}

inline QString Q(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A file URL that carries the path's bytes exactly, percent-escaped where needed.
inline QUrl FileUrl(const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Drops data on the form as the desktop would, through its window; the drop handler runs queued, so
// this returns before it.
inline void Drop(TForm& form, QMimeData& data) {
    QWindow* window = form.windowHandle();
    const QPoint at = form.ClientArea()->mapTo(&form, form.ClientArea()->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

}  // namespace tabulix::test
