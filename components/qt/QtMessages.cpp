/*
 * Puts a filter in front of Qt's message handler that swallows the runtime folder warnings and
 * passes other messages on, or prints them to standard error where no earlier handler is held.
 */
#include "components/qt/QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace tabulix::detail {

namespace {

QtMessageHandler previous = nullptr;

// Qt 6's words for the runtime folder (QStandardPaths, on Unix).
bool AboutTheRuntimeFolder(QtMsgType type, const QString& message) {
    return type == QtWarningMsg &&
           (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
            message.startsWith(QLatin1String("QStandardPaths: runtime directory ")) ||
            message.startsWith(QLatin1String("QStandardPaths: wrong permissions on runtime directory ")));
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (AboutTheRuntimeFolder(type, message))
        return;
    if (previous)
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

void DropRuntimeFolderWarnings() {
    // The static runs the installation once. A second one would get Handle back as the previous
    // handler, and Handle would then call itself without end.
    static const bool installed = [] {
        previous = qInstallMessageHandler(Handle);
        return true;
    }();
    (void)installed;
}

}  // namespace tabulix::detail
