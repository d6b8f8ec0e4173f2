// One application object for all tests of an executable, offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include "components/Application.h"

#ifdef TABULIX_TEST_FONTS
#include <string>
namespace tabulix::test {
bool MakeFontConfig(const std::string& folder);
}
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Also set here, so that listing the tests at build time needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TABULIX_TEST_FONT_DPI
    qputenv("QT_FONT_DPI", QByteArray::number(TABULIX_TEST_FONT_DPI));
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
#endif
#ifdef TABULIX_TEST_PRIVATE_HOME
    // A home and a configuration folder of this run's own, empty, set before Qt first looks for them, so
    // that the tests see whatever the program leaves there.
    QTemporaryDir home, config;
    if (!home.isValid() || !config.isValid())
        return 2;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The user's locale, when the test names one, and nothing that would override it.
    if (const QByteArray locale = qgetenv("TABULIX_TEST_LOCALE"); !locale.isEmpty()) {
        qputenv("LANG", locale);
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            qunsetenv(name);
    }
#endif
#ifdef TABULIX_TEST_FONTS
    // A fontconfig of this run's own, made before Qt first reads one (FontTest.cpp).
    QTemporaryDir fonts;
    if (!fonts.isValid() || !tabulix::test::MakeFontConfig(QFile::encodeName(fonts.path()).toStdString()))
        return 2;
#endif
    tabulix::TApplication application;
    application.SetTitle("TABULIX");
    return RUN_ALL_TESTS();
}
