/*
 * Checks how the check-in status and the check-in result decode, and how NRFormat::shortDate turns
 * a timestamp into local month, day and time. The decoding tests edit copies of two valid JSON
 * objects and look for either the right values or a refusal. The date tests rely on initTestCase,
 * which QTest runs before the other slots, having fixed the time zone for the process.
 */
#include "TestMain.h"

#include "../fixtures/models/DecodeSupport.h"
#include "Shared/APIModels.h"
#include "Shared/NRFormat.h"

#include <ctime>

Q_DECLARE_METATYPE(std::optional<QString>)

using namespace DecodeSupport;

namespace {
QJsonObject status()
{
    return object(R"({"today":"2026-01-05","todayChecked":true,"streak":6,"totalCheckIns":40,"totalCredits":420,
        "dailyCredits":10,"milestones":[{"day":7,"bonus":30},{"day":30,"bonus":200}],"nextMilestone":{"day":7,"bonus":30}})");
}

QJsonObject result()
{
    return object(R"({"already":false,"streak":7,"credits":10,"milestone":{"day":7,"bonus":30},"balance":1240})");
}
} // namespace

class ModelsCheckInTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Dates are shown in the machine's zone; pin it to UTC+8 (no daylight saving).
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library read TZ again, so it has to follow qputenv; a zone that was already
        // loaded could otherwise stay in use.
        tzset();
    }

    void decodesStatusAndResult()
    {
        const auto s = decodeData<CheckInStatus>(status());
        QVERIFY(s);
        QCOMPARE(s->today, QStringLiteral("2026-01-05"));
        QCOMPARE(s->milestones->size(), 2);
        // The braces give day 30 and bonus 200 in that order. The outer parentheses keep the comma
        // from splitting the macro's arguments.
        QCOMPARE(s->milestones->at(1), (CheckInStatus::Milestone { 30, 200 }));
        QCOMPARE(s->nextMilestone, std::optional<CheckInStatus::Milestone>({ 7, 30 }));

        // A missing list and a null next milestone both read as absent.
        const auto bare = decodeData<CheckInStatus>(
            edited(status(), { { "milestones", dropKey }, { "nextMilestone", QJsonValue::Null } }));
        QVERIFY(bare && !bare->milestones && !bare->nextMilestone);

        const auto r = decodeData<CheckInResult>(result());
        QVERIFY(r);
        QCOMPARE(r->milestone, std::optional<CheckInResult::Milestone>({ 7, 30 }));
        // A repeated check-in earns 0 credits and has no milestone, but streak and balance are
        // still sent and must decode.
        const auto already = decodeData<CheckInResult>(
            edited(result(), { { "already", true }, { "credits", 0 }, { "milestone", dropKey } }));
        QVERIFY(already && already->already && !already->milestone);
        QCOMPARE(already->streak, 7);
        QCOMPARE(already->balance, 1240);
    }

    void rejects_data()
    {
        QTest::addColumn<Decoder>("decoder");
        QTest::addColumn<QJsonObject>("json");
        const Decoder s = &decodes<CheckInStatus>;
        const Decoder r = &decodes<CheckInResult>;
        QTest::newRow("status without daily credits") << s << edited(status(), { { "dailyCredits", dropKey } });
        // The number 1 does not count as true.
        QTest::newRow("checked as a number") << s << edited(status(), { { "todayChecked", 1 } });
        QTest::newRow("milestone without bonus")
            << s << edited(status(), { { "milestones", QJsonArray { object(R"({"day":7})") } } });
        // Null would mean that there is no next milestone, but an empty list is the wrong type and
        // fails.
        QTest::newRow("next milestone as a list") << s << edited(status(), { { "nextMilestone", QJsonArray {} } });
        QTest::newRow("result without balance") << r << edited(result(), { { "balance", dropKey } });
        // The milestone may be absent, yet once it is present its own fields are checked strictly.
        QTest::newRow("result milestone day as text")
            << r << edited(result(), { { "milestone", object(R"({"day":"7","bonus":1})") } });
    }
    void rejects()
    {
        QFETCH(Decoder, decoder);
        QFETCH(QJsonObject, json);
        QVERIFY(!decoder(json));
    }

    void shortDate_data()
    {
        QTest::addColumn<std::optional<QString>>("timestamp");
        QTest::addColumn<QString>("shown");
        using Text = std::optional<QString>;
        // 06:30 UTC plus eight hours is 14:30 in the pinned zone.
        QTest::newRow("milliseconds and Z") << Text("2026-01-05T06:30:00.123Z") << "01-05 14:30";
        QTest::newRow("no fraction") << Text("2026-01-05T06:30:00Z") << "01-05 14:30";
        // Seconds are cut off, not rounded: 59.999999 does not push the time to 14:31.
        QTest::newRow("microseconds") << Text("2026-01-05T06:30:59.999999Z") << "01-05 14:30";
        QTest::newRow("offset") << Text("2026-01-05T14:30:00+08:00") << "01-05 14:30";
        // 20:00 at -05:00 is 01:00 UTC on the 6th, which is 09:00 there in the pinned zone.
        QTest::newRow("negative offset crosses the day") << Text("2026-01-05T20:00:00-05:00") << "01-06 09:00";
        // 20:00 UTC plus eight hours passes midnight into the next year, which the short form does
        // not show.
        QTest::newRow("year end") << Text("2025-12-31T20:00:00Z") << "01-01 04:00";
        // Without a zone the instant is unknown, so nothing is shown and local time is not
        // assumed.
        QTest::newRow("no zone") << Text("2026-01-05T06:30:00") << "";
        QTest::newRow("bare date") << Text("2026-01-05") << "";
        QTest::newRow("free text") << Text("yesterday") << "";
        // Impossible values give empty text; they are not rolled over to 2 March, or to the next
        // day in the row below.
        QTest::newRow("impossible date") << Text("2026-02-30T06:30:00Z") << "";
        QTest::newRow("impossible hour") << Text("2026-01-05T24:30:00Z") << "";
        QTest::newRow("offset beyond a day") << Text("2026-01-05T06:30:00+25:00") << "";
        QTest::newRow("trailing text") << Text("2026-01-05T06:30:00Z junk") << "";
        QTest::newRow("empty") << Text("") << "";
        // Absent, empty and unreadable timestamps all end as empty text, so callers need no check
        // of their own.
        QTest::newRow("absent") << Text() << "";
    }
    void shortDate()
    {
        QFETCH(std::optional<QString>, timestamp);
        QFETCH(QString, shown);
        QCOMPARE(NRFormat::shortDate(timestamp), shown);
    }
};

SORVEX_TEST_MAIN(ModelsCheckInTest)
#include "tst_models_checkin.moc"
