// One application object for all tests of an executable, offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "components/Application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Also set here, so that listing the tests at build time needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TABULIX_TEST_FONT_DPI
    qputenv("QT_FONT_DPI", QByteArray::number(TABULIX_TEST_FONT_DPI));
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
#endif
    tabulix::TApplication application;
    application.SetTitle("TABULIX");
    return RUN_ALL_TESTS();
}
