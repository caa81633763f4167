/*
 * Checks the texts made from timestamps, lengths in seconds and distances between two moments,
 * each against a table of rows. Only formatTime reads the machine's zone, so the zone is set in
 * initTestCase, which Qt Test runs before the first test. relativeTime is handed its own `now`, so
 * its rows do not depend on the day they run.
 */
#include "TestMain.h"

#include "Shared/NRFormat.h"

#include <ctime>
#include <limits>

// The shared display texts of times and durations.
class NRFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Times are shown in the machine's zone; pin it to UTC+8 (no daylight saving).
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library read TZ again; a zone it had already loaded could otherwise stay in
        // use.
        tzset();
    }

    void formatTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTC to UTC+8") << "2025-03-09T08:05:00Z"
                                      << "03月09日 16:05";
        QTest::newRow("fractional seconds") << "2025-03-09T08:05:00.250Z"
                                            << "03月09日 16:05";
        // 23:30 at -02:00 is 01:30 UTC on the next day, which is 09:30 at UTC+8, so day, month and
        // year all roll over.
        QTest::newRow("an offset") << "2025-12-31T23:30:00-02:00"
                                   << "01月01日 09:30";
        QTest::newRow("no zone: unchanged") << "2025-03-09T08:05:00"
                                            << "2025-03-09T08:05:00";
        QTest::newRow("no date: unchanged") << "昨天"
                                            << "昨天";
        QTest::newRow("impossible date: unchanged") << "2025-02-30T08:05:00Z"
                                                    << "2025-02-30T08:05:00Z";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formatTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(NRFormat::formatTime(text), expected);
    }

    void formatDuration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0:00";
        // Rounding to the nearest second would give 1:00.
        QTest::newRow("rounded down") << 59.9 << "0:59";
        QTest::newRow("one minute") << 60.0 << "1:00";
        QTest::newRow("seconds padded") << 605.0 << "10:05";
        // 3725 = 62 * 60 + 5; there is no hours field.
        QTest::newRow("minutes not capped") << 3725.0 << "62:05";
        QTest::newRow("negative") << -3.0 << "0:00";
        // NaN and infinity need catching before any conversion to an integer, which C++ leaves
        // undefined for them.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
    }
    void formatDuration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(NRFormat::formatDuration(seconds), expected);
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("agoSec"); // negative: ahead
        QTest::addColumn<QString>("text");
        QTest::newRow("same moment") << qint64(0) << "现在";
        QTest::newRow("seconds") << qint64(59) << "59秒前";
        // 179 s is 2 min 59 s, and the started minute is not counted.
        QTest::newRow("minutes round down") << qint64(179) << "2分钟前";
        QTest::newRow("hours") << qint64(2 * 3600 + 59) << "2小时前";
        QTest::newRow("days") << qint64(3 * 86400) << "3天前";
        QTest::newRow("weeks") << qint64(15 * 86400) << "2周前";
        QTest::newRow("months") << qint64(70 * 86400) << "2个月前";
        QTest::newRow("years") << qint64(800 * 86400) << "2年前";
        QTest::newRow("ahead") << qint64(-300) << "5分钟后";
    }
    void relativeTime()
    {
        QFETCH(qint64, agoSec);
        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
        // Subtracting agoSec puts positive rows in the past; -300 lands five minutes after `now`.
        QTEST(NRFormat::relativeTime(now.addSecs(-agoSec), now), "text");
        // An invalid time gives an empty text, not a distance.
        QVERIFY(NRFormat::relativeTime(QDateTime(), now).isEmpty());
    }
};

SORVEX_TEST_MAIN(NRFormatTest)
#include "tst_nrformat.moc"
