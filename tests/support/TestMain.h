#pragma once

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

// The waits on a condition get a generous time: a parallel run on a busy
// machine can take seconds where an idle one takes milliseconds, and a wait
// that holds ends at once anyway.
#define SORVEX_TEST_WAIT_MS 20000
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), SORVEX_TEST_WAIT_MS)
#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
    QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), SORVEX_TEST_WAIT_MS)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), SORVEX_TEST_WAIT_MS)

/// Entry point of a test binary: a GUI application on the offscreen platform
/// (or the one SORVEX_TEST_QPA names) with settings and data locations
/// isolated from the user's.
#define SORVEX_TEST_MAIN(TestClass)                                                                                    \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        /* SORVEX_TEST_QPA=xcb under xvfb-run draws with OpenGL instead. */                                            \
        if (!qEnvironmentVariableIsEmpty("SORVEX_TEST_QPA"))                                                           \
            qputenv("QT_QPA_PLATFORM", qgetenv("SORVEX_TEST_QPA"));                                                    \
        else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                       \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        /* The player's backend, as the program chooses it (before any media object). */                               \
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))                                                            \
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");                                                                     \
        QStandardPaths::setTestModeEnabled(true);                                                                      \
        QGuiApplication app(argc, argv);                                                                               \
        QGuiApplication::setOrganizationName(QStringLiteral("SorvexTests"));                                           \
        QGuiApplication::setApplicationName(QStringLiteral(#TestClass));                                               \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
