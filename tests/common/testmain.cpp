// Test entry: a Qt application object (GUI tests need QApplication, logic
// tests a core application) around GoogleTest.
#include <gtest/gtest.h>

#ifdef ZG_TEST_GUI
#include "framework/windowsizes.h"

#include <QApplication>
#include <QTemporaryDir>
using TestApp = QApplication;
#elif defined(ZG_TEST_PAINT)
// Printing paints text into pictures and PDF files: fonts need a GUI
// application, widgets do not.
#include <QGuiApplication>
using TestApp = QGuiApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
#if defined(ZG_TEST_GUI) || defined(ZG_TEST_PAINT)
    // Widgets are tested on the offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApp app(argc, argv);
#ifdef ZG_TEST_GUI
    // Window sizes the forms remember stay out of the tester's own settings
    // and out of the next run.
    QTemporaryDir sizes;
    zg::framework::windowsizes::setFile(sizes.filePath(QStringLiteral("Windows.ini")));
#endif
    return RUN_ALL_TESTS();
}
