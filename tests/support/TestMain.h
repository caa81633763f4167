#pragma once

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

/// Entry point of a test binary: a GUI application on the offscreen platform
/// with settings and data locations isolated from the user's.
#define SORVEX_TEST_MAIN(TestClass)                                                                                    \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        QStandardPaths::setTestModeEnabled(true);                                                                      \
        QGuiApplication app(argc, argv);                                                                               \
        QGuiApplication::setOrganizationName(QStringLiteral("SorvexTests"));                                           \
        QGuiApplication::setApplicationName(QStringLiteral(#TestClass));                                               \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
