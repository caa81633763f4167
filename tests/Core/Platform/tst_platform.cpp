#include "ManualClock.h"
#include "TestMain.h"

#include "Core/Platform/CookieJar.h"
#include "Core/Platform/NotificationCenter.h"
#include "Core/Platform/Preferences.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
QCoro::Task<> sleeper(Clock &clock, qint64 ms, QList<QString> *log, QString name, CancelToken cancel = {})
{
    co_await clock.sleep(std::chrono::milliseconds(ms), cancel);
    log->append(name + QLatin1Char('@') + QString::number(clock.monotonicMs()) + (cancel.isCancelled() ? "x" : ""));
}

QCoro::Task<> poller(Clock &clock, QList<QString> *log)
{
    for (int i = 0; i < 3; ++i) {
        co_await clock.sleep(std::chrono::milliseconds(2500));
        log->append(QStringLiteral("poll@%1").arg(clock.monotonicMs()));
    }
}
} // namespace

class PlatformTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void manualClockResumesDueSleepsInOrder()
    {
        ManualClock clock;
        QList<QString> log;
        sleeper(clock, 300, &log, "b");
        sleeper(clock, 100, &log, "a");
        sleeper(clock, 300, &log, "c");
        QCOMPARE(clock.pendingSleeps(), 3);
        clock.advance(99);
        QVERIFY(log.isEmpty());
        clock.advance(1000);
        QCOMPARE(log, (QList<QString>{"a@100", "b@300", "c@300"}));
        QCOMPARE(clock.monotonicMs(), 1099);
    }

    void manualClockRunsChainedSleepsWithinOneAdvance()
    {
        ManualClock clock;
        QList<QString> log;
        poller(clock, &log);
        clock.advance(7499);
        QCOMPARE(log, (QList<QString>{"poll@2500", "poll@5000"}));
        clock.advance(1);
        QCOMPARE(log.size(), 3);
        QCOMPARE(clock.pendingSleeps(), 0);
    }

    void cancelledSleepResumesAtOnce()
    {
        ManualClock clock;
        QList<QString> log;
        CancelSource source;
        sleeper(clock, 1000, &log, "s", source.token());
        source.cancel();
        QCOMPARE(log, (QList<QString>{"s@0x"}));
        QCOMPARE(clock.pendingSleeps(), 0);
    }

    void systemClockSleeps()
    {
        SystemClock clock;
        QList<QString> log;
        sleeper(clock, 5, &log, "s");
        QTRY_COMPARE(log.size(), 1);
        CancelSource source;
        sleeper(clock, 60000, &log, "long", source.token());
        source.cancel();
        QCOMPARE(log.size(), 2);
        QVERIFY(log[1].endsWith('x'));
    }

    void notificationsReachObserversOfTheirNameOnly()
    {
        NotificationCenter center;
        int expired = 0;
        QVariant payload;
        QObject context;
        center.observe(NRNotification::sessionExpired, &context, [&] { ++expired; });
        center.observe(NRNotification::generationTerminal, &context, [&](const QVariant &p) { payload = p; });
        center.post(NRNotification::sessionExpired);
        center.post(NRNotification::generationTerminal, 42);
        QCOMPARE(expired, 1);
        QCOMPARE(payload.toInt(), 42);
        {
            QObject gone;
            center.observe(NRNotification::sessionExpired, &gone, [&] { expired += 100; });
        }
        center.post(NRNotification::sessionExpired);
        QCOMPARE(expired, 2);
    }

    void preferencesPersistAndReadBooleans()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        {
            Preferences prefs(path);
            QVERIFY(prefs.boolValue(QStringLiteral("nr.enterToSend"), true));
            QVERIFY(!prefs.contains(QStringLiteral("nr.enterToSend")));
            prefs.setValue(QStringLiteral("nr.enterToSend"), false);
            prefs.setValue(QStringLiteral("nr.appearance"), QStringLiteral("dark"));
        }
        Preferences again(path);
        QCOMPARE(again.boolValue(QStringLiteral("nr.enterToSend"), true), false);
        QCOMPARE(again.stringValue(QStringLiteral("nr.appearance")), QStringLiteral("dark"));
    }

    // A change is on disk when the call returns, before the event loop runs
    // again: a crash right after it must not lose it.
    void preferenceChangesAreWrittenThroughAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        const auto onDisk = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        Preferences prefs(path);
        prefs.setValue(QStringLiteral("nr.appearance"), QStringLiteral("dark"));
        QVERIFY2(onDisk().contains("nr.appearance=dark"), onDisk().constData());
        prefs.setValue(QStringLiteral("nr.appearance"), QStringLiteral("light"));
        QVERIFY2(onDisk().contains("nr.appearance=light"), onDisk().constData());
        prefs.remove(QStringLiteral("nr.appearance"));
        QVERIFY2(!onDisk().contains("nr.appearance"), onDisk().constData());
    }

    // After every change of the jar its file holds what the jar holds, also
    // when a change is made of several (a replacement deletes, then inserts;
    // an expired cookie only deletes).
    void cookieFileFollowsEveryChange_data()
    {
        QTest::addColumn<QStringList>("setCookies");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("new cookies") << QStringList{"sid=a; Path=/", "theme=dark; Path=/"}
                                     << QStringList{"sid=a", "theme=dark"};
        QTest::newRow("replaced") << QStringList{"sid=a; Path=/", "sid=b; Path=/"} << QStringList{"sid=b"};
        QTest::newRow("expired by the service")
            << QStringList{"sid=a; Path=/", "theme=dark; Path=/", "sid=gone; Path=/; Max-Age=0"}
            << QStringList{"theme=dark"};
    }
    void cookieFileFollowsEveryChange()
    {
        QFETCH(QStringList, setCookies);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cookies"));
        const QUrl url(QStringLiteral("https://service.example/api/auth/login"));
        PersistentCookieJar jar(path);
        for (const QString &header : setCookies)
            jar.setCookiesFromUrl(QNetworkCookie::parseCookies(header.toUtf8()), url);

        const auto names = [&url](const PersistentCookieJar &j) {
            QStringList out;
            for (const QNetworkCookie &c : j.cookiesForUrl(url))
                out << QString::fromUtf8(c.name() + '=' + c.value());
            out.sort();
            return out;
        };
        QCOMPARE(names(jar), expected);
        QCOMPARE(names(PersistentCookieJar(path)), expected);
    }
};

SORVEX_TEST_MAIN(PlatformTest)
#include "tst_platform.moc"
