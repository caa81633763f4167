#pragma once

#include "WaitUntil.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

// The QTRY waits without a time of their own wait as long as every other
// guard (SORVEX_TEST_WAIT_MS), not Qt's five seconds. One that runs out has
// failed: Qt's second try, twice as long, to tell how much more it needed
// would only hold the report back (past the test's time limit, with a few).
#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QTRY_TIMEOUT_DEBUG_IMPL(expr, timeoutValue, step)
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), SORVEX_TEST_WAIT_MS)
#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
    QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), SORVEX_TEST_WAIT_MS)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), SORVEX_TEST_WAIT_MS)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, SORVEX_TEST_WAIT_MS)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, SORVEX_TEST_WAIT_MS)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, SORVEX_TEST_WAIT_MS)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, SORVEX_TEST_WAIT_MS)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, SORVEX_TEST_WAIT_MS)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, SORVEX_TEST_WAIT_MS)

/// The arguments a test binary runs with. With SORVEX_TEST_PART=k/n and no
/// test function named on the command line, the k-th (from 0) of n processes
/// runs every n-th test function of `test`, in the order they are declared, so
/// that a long test runs as n entries of the suite side by side.
QStringList sorvexTestArguments(const QObject& test, int argc, char* argv[]);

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
        return QTest::qExec(&test, sorvexTestArguments(test, argc, argv));                                             \
    }
