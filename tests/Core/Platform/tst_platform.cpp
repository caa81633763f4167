/*
 * Exercises the platform layer: clocks with cancellable coroutine sleeps, named notifications, the
 * preferences and cookie files, and the opener through which links leave the program. The sleep
 * tests start coroutines without awaiting them; each runs to its first sleep, is resumed by the
 * clock or by a cancel, and then appends to a log that the test compares. The file tests read back
 * through a second object or the raw file, so that the disk is checked and not memory. The link
 * tests work on process-wide objects and install their own opener before asking for the shared
 * one.
 */
#include "ManualClock.h"
#include "ScriptedLinkOpener.h"
#include "TestMain.h"

#include "Core/Platform/Preferences.h"
#include "Shared/APIClient.h"
#include "Shared/CookieJar.h"
#include "Shared/NotificationCenter.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>

// A statically linked QML plugin has to be referenced by name to be registered; linkOpenerFromQml
// needs it for its import.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// The clock and the log are kept by address across the suspension, so they must outlive the
// coroutine. The name and the token are taken by value, because the caller's temporaries are gone
// once the call returns.
QCoro::Task<> sleeper(Clock& clock, qint64 ms, QList<QString>* log, QString name, CancelToken cancel = {})
{
    // A cancelled sleep returns normally instead of throwing, so the entry is written either way:
    // "a@100" for a sleep that ran its time, "s@0x" for one cancelled at 0 ms.
    co_await clock.sleep(std::chrono::milliseconds(ms), cancel);
    log->append(name + QLatin1Char('@') + QString::number(clock.monotonicMs()) + (cancel.isCancelled() ? "x" : ""));
}

// The next sleep begins only when the last has ended, so the clock never knows more than one of
// the deadlines 2500, 5000 and 7500 at a time.
QCoro::Task<> poller(Clock& clock, QList<QString>* log)
{
    for (int i = 0; i < 3; ++i) {
        co_await clock.sleep(std::chrono::milliseconds(2500));
        log->append(QStringLiteral("poll@%1").arg(clock.monotonicMs()));
    }
}
// Both calls run as bindings while the object is created, and each property keeps what open
// returned.
const char* const kLinksFromQml = "import QtQml\n"
                                  "import Sorvex\n"
                                  "QtObject {\n"
                                  "    property bool web: LinkOpener.open(\"https://svc.example/terms\")\n"
                                  "    property bool file: LinkOpener.open(\"file:///etc/passwd\")\n"
                                  "}\n";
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
        // One millisecond short of the earliest deadline, so nothing may resume yet.
        clock.advance(99);
        QVERIFY(log.isEmpty());
        clock.advance(1000);
        // Sleeps resume by deadline and, at equal deadlines, in the order they were started: b
        // before c. Each sees its own deadline as the current time, although the advance goes on
        // to 1099.
        QCOMPARE(log, (QList<QString> { "a@100", "b@300", "c@300" }));
        QCOMPARE(clock.monotonicMs(), 1099);
    }

    void manualClockRunsChainedSleepsWithinOneAdvance()
    {
        ManualClock clock;
        QList<QString> log;
        poller(clock, &log);
        // The sleep to 5000 is started while this advance is already running and must still be
        // served by it. The third deadline, 7500, is 1 ms out of reach.
        clock.advance(7499);
        QCOMPARE(log, (QList<QString> { "poll@2500", "poll@5000" }));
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
        // No event loop runs between the cancel and this check, so the coroutine is resumed inside
        // cancel itself, with the clock still at 0.
        QCOMPARE(log, (QList<QString> { "s@0x" }));
        QCOMPARE(clock.pendingSleeps(), 0);
    }

    void systemClockSleeps()
    {
        SystemClock clock;
        QList<QString> log;
        sleeper(clock, 5, &log, "s");
        // The real clock needs a running event loop to wake the sleeper, which this macro provides
        // while it waits. The cancelled sleep below is checked without one.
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
        center.observe(NRNotification::generationTerminal, &context, [&](const QVariant& p) { payload = p; });
        center.post(NRNotification::sessionExpired);
        center.post(NRNotification::generationTerminal, 42);
        QCOMPARE(expired, 1);
        QCOMPARE(payload.toInt(), 42);
        {
            // The observer lives no longer than its context object. The step of 100 makes a
            // survivor plain: the last post would give 102 instead of 2.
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
            // This object is gone before the second one opens the file, so the values have to
            // travel through the disk. Asking with a default must not store that default.
            Preferences prefs(path);
            QVERIFY(prefs.boolValue(QStringLiteral("nr.enterToSend"), true));
            QVERIFY(!prefs.contains(QStringLiteral("nr.enterToSend")));
            prefs.setValue(QStringLiteral("nr.enterToSend"), false);
            prefs.setValue(QStringLiteral("nr.appearance"), QStringLiteral("dark"));
        }
        Preferences again(path);
        // The fallback is the opposite of the stored value, so false can only come from the file.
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
        QTest::newRow("new cookies") << QStringList { "sid=a; Path=/", "theme=dark; Path=/" }
                                     << QStringList { "sid=a", "theme=dark" };
        QTest::newRow("replaced") << QStringList { "sid=a; Path=/", "sid=b; Path=/" } << QStringList { "sid=b" };
        // A cookie is identified by name, domain and path, not by its value, so the expired
        // "sid=gone" removes "sid=a" and leaves the other cookie alone.
        QTest::newRow("expired by the service") << QStringList { "sid=a; Path=/", "theme=dark; Path=/",
            "sid=gone; Path=/; Max-Age=0" } << QStringList { "theme=dark" };
    }
    void cookieFileFollowsEveryChange()
    {
        QFETCH(QStringList, setCookies);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cookies"));
        const QUrl url(QStringLiteral("https://service.example/api/auth/login"));
        PersistentCookieJar jar(path);
        for (const QString& header : setCookies)
            jar.setCookiesFromUrl(QNetworkCookie::parseCookies(header.toUtf8()), url);

        // Sorted, so that the order in which the jar keeps its cookies does not matter; the
        // expected lists are written in sorted order.
        const auto names = [&url](const PersistentCookieJar& j) {
            QStringList out;
            for (const QNetworkCookie& c : j.cookiesForUrl(url))
                out << QString::fromUtf8(c.name() + '=' + c.value());
            out.sort();
            return out;
        };
        QCOMPARE(names(jar), expected);
        // The first jar is still alive here, so the file must already be complete without help
        // from its destructor.
        QCOMPARE(names(PersistentCookieJar(path)), expected);
    }

    // Links leave the program only as web pages and mail addresses.
    void linkOpener_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://svc.example/terms" << true;
        QTest::newRow("http") << "http://svc.example" << true;
        QTest::newRow("mail") << "mailto:help@svc.example" << true;
        QTest::newRow("mail without an address") << "mailto:" << false;
        QTest::newRow("web without a host") << "https:///terms" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "sorvex-helper://run" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "/terms" << false;
        QTest::newRow("empty") << "" << false;
    }
    void linkOpener()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        ScopedLinkOpener scoped;
        // The spy is attached after the scripted opener is installed, because shared() must
        // already return that one.
        QSignalSpy opened(&LinkOpener::shared(), &LinkOpener::opened);
        QCOMPARE(LinkOpener::shared().open(QUrl(link)), opens);
        QCOMPARE(scoped.opener.handedOver, opens ? QList<QUrl> { QUrl(link) } : QList<QUrl> {});
        QCOMPARE(opened.size(), opens ? 1 : 0);

        // A link the system could not open is no success.
        scoped.opener.answer = false;
        // Even a permitted link now yields false, and the signal count stays where it was: opened
        // is emitted for a success, not for an attempt.
        QVERIFY(!LinkOpener::shared().open(QUrl(link)));
        QCOMPARE(opened.size(), opens ? 1 : 0);
    }

    // Views reach the same opener, whichever is installed when they ask.
    void linkOpenerFromQml()
    {
        ScopedLinkOpener scoped;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(kLinksFromQml, QUrl(QStringLiteral("qrc:/tests/Links.qml")));
        // The caller owns the created object. Declared last, it is destroyed before the component
        // and the engine it depends on.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(object->property("web").toBool());
        QVERIFY(!object->property("file").toBool());
        QCOMPARE(scoped.opener.handedOver, QList<QUrl> { QUrl("https://svc.example/terms") });
    }

    void servicePages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("page"); // empty: none
        QTest::newRow("the site") << ""
                                  << "https://svc.example";
        QTest::newRow("the root") << "/"
                                  << "https://svc.example";
        QTest::newRow("a page") << "/terms"
                                << "https://svc.example/terms";
        QTest::newRow("without a slash") << "privacy"
                                         << "https://svc.example/privacy";
        QTest::newRow("another site") << "https://elsewhere.example/x"
                                      << "";
        // A path may not climb above the site's root, nor may a full address lead to another site;
        // both are refused and hand nothing to the system.
        QTest::newRow("climbing") << "/../x"
                                  << "";
    }
    void servicePages()
    {
        QFETCH(QString, path);
        QFETCH(QString, page);
        // Paths are resolved against the base address of the shared client, so one must be
        // installed before a service page is opened.
        APIClient client(QUrl(QStringLiteral("https://svc.example")));
        APIClient::setShared(&client);
        ScopedLinkOpener scoped;
        QCOMPARE(LinkOpener::shared().openServicePage(path), !page.isEmpty());
        QCOMPARE(scoped.opener.handedOver, page.isEmpty() ? QList<QUrl> {} : QList<QUrl> { QUrl(page) });
        APIClient::setShared(nullptr);
    }
};

SORVEX_TEST_MAIN(PlatformTest)
#include "tst_platform.moc"
