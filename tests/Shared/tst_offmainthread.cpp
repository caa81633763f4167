#include "TestMain.h"

#include "Shared/OffMainThread.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QProcess>
#include <QThreadPool>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {
constexpr const char* kEndingChild = "SORVEX_OFFMAINTHREAD_ENDING";

QCoro::Task<> awaitWork()
{
    const int value = co_await offMainThread<int>([] { return 7; });
    std::printf("resumed with %d\n", value);
    std::fflush(stdout);
}

// The program of the ending test: work is started, and once it has queued
// its result, without an event loop having run, the application goes away.
int endWithResultQueued(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    awaitWork();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
} // namespace

class OffMainThreadTest : public QObject
{
    Q_OBJECT

private slots:
    // The result comes through the event loop, never inside the call that
    // started the work, however quickly the work ends.
    void handsTheResultOverFromTheEventLoop()
    {
        QFuture<int> future = offMainThread<int>([] { return 7; });
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!future.isFinished());
        QTRY_VERIFY(future.isFinished());
        QCOMPARE(future.result(), 7);
    }

    // Whatever the work throws reaches the coroutine that awaits it, as
    // that coroutine's own exception, and the program goes on.
    void whatTheWorkThrowsReachesTheAwait()
    {
        std::optional<QString> caught;
        const auto run = [&caught]() -> QCoro::Task<> {
            try {
                co_await offMainThread<int>([]() -> int { throw std::runtime_error("out of memory"); });
            } catch (const std::runtime_error& error) {
                caught = QString::fromUtf8(error.what());
            }
        };
        run();
        QTRY_VERIFY(caught.has_value());
        QCOMPARE(*caught, QStringLiteral("out of memory"));
    }

    // A result still queued when the application goes away is handed over
    // then: the program ends, and the coroutine waiting for it runs to its end
    // instead of being left behind.
    void programEndsWithAResultQueued()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kEndingChild), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(SORVEX_TEST_WAIT_MS));
        const bool ended = child.waitForFinished(SORVEX_TEST_WAIT_MS);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the program did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("resumed with 7\n"));
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(kEndingChild))
        return endWithResultQueued(argc, argv);
    QCoreApplication app(argc, argv);
    OffMainThreadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_offmainthread.moc"
