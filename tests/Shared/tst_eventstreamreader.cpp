/*
 * Checks that an event stream body gives the same text lines no matter how its bytes are split on
 * arrival. A table supplies bodies with a limit and the expected result, and the test sends each
 * body through readEventStreamCut with many sets of cut positions, folding every run into an
 * Outcome to compare. A second test drives EventStreamReader directly with append, nextLine and
 * lineTooLong, to see when an overlong line is reported.
 */
#include "TestMain.h"

#include "EventStreamCuts.h"

#include <QList>

namespace {

// What one read is judged by. The defaulted equality compares the lines in order and the flag, so
// lines handed out before a failure count too.
struct Outcome {
    QStringList lines;
    bool tooLong = false;
    bool operator==(const Outcome&) const = default;
};

// Text for failure messages. An empty list and a list holding one empty line both print as [], so
// only operator== tells those two apart.
QString describe(const Outcome& o)
{
    return QStringLiteral("[%1]%2").arg(
        o.lines.join(QStringLiteral("|")), o.tooLong ? QStringLiteral(" too long") : QString());
}

// A reader that did not fail must have handed out everything.
Outcome read(const QByteArray& body, const QList<qsizetype>& cuts, qsizetype limit)
{
    const EventStreamOutcome whole = readEventStreamCut(body, cuts, limit);
    Outcome out { whole.lines, whole.tooLong };
    // The marker becomes an extra line that no row expects, so leftover input fails the
    // comparison. A read that failed on length is exempt, since it stops before the end.
    if (!whole.tooLong && !whole.atEnd)
        out.lines.append(QStringLiteral("<not at end>"));
    return out;
}

} // namespace

class EventStreamReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each body is read whole, cut once at every position, cut twice at every
    // pair of positions and byte by byte: every way gives the same lines.
    void sameLinesHoweverCut_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("tooLong");

        const qsizetype mib = EventStreamReader::defaultMaxLineBytes;
        QTest::newRow("events and a blank line")
            << QByteArray("event: delta\ndata: {\"text\":\"a\"}\n\n") << mib
            << QStringList { "event: delta", "data: {\"text\":\"a\"}", "" } << false;
        QTest::newRow("CRLF, CR and LF breaks")
            << QByteArray("a\r\nb\rc\n\r\n") << mib << QStringList { "a", "b", "c", "" } << false;
        // LF ends "a", the CR after it ends an empty line, the next CR ends "b", and the final CR
        // LF is one break ending another empty line: four lines in all.
        QTest::newRow("LF then CR is two breaks")
            << QByteArray("a\n\rb\r\r\n") << mib << QStringList { "a", "", "b", "" } << false;
        QTest::newRow("last line without a break") << QByteArray("a\nb") << mib << QStringList { "a", "b" } << false;
        // The CR ends the line by itself, and no empty line may follow it when the body stops
        // there.
        QTest::newRow("a CR at the very end") << QByteArray("a\r") << mib << QStringList { "a" } << false;
        QTest::newRow("empty body") << QByteArray() << mib << QStringList {} << false;
        QTest::newRow("characters of two, three and four bytes")
            << QStringLiteral("data: é猫\n€𝄞x").toUtf8() << mib
            << QStringList { QStringLiteral("data: é猫"), QStringLiteral("€𝄞x") } << false;
        // Bytes that are no UTF-8 are left out rather than shown as U+FFFD;
        // a U+FFFD the text holds stays.
        QTest::newRow("a stray byte") << QByteArray("a\xff"
                                                    "b\n")
                                      << mib << QStringList { "ab" } << false;
        // Each bad sequence vanishes whole while the letters around it stay. The last one, F4 90
        // 80 80, would stand for U+110000, one past the highest code point.
        QTest::newRow("an overlong form, a surrogate, a code point past U+10FFFF") << QByteArray(
            "a\xc0\xaf"
            "b\xed\xa0\x80"
            "c\xf4\x90\x80\x80"
            "d\n") << mib << QStringList { "abcd" } << false;
        // E7 8C opens a three-byte character. In the first line x arrives instead of the third
        // byte and must survive; in the second the break arrives, leaving an empty line that is
        // still handed out.
        QTest::newRow("a character without its last byte, then text") << QByteArray("\xe7\x8c"
                                                                                    "x\n\xe7\x8c\n")
                                                                      << mib << QStringList { "x", "" } << false;
        QTest::newRow("U+FFFD written as such stays") << QByteArray("a\xef\xbf\xbd"
                                                                    "b\n")
                                                      << mib << QStringList { QStringLiteral("a\uFFFDb") } << false;
        // Eight bytes against a limit of eight pass: the limit is inclusive, and CR LF does not
        // count towards it.
        QTest::newRow("a line at the limit")
            << QByteArray("12345678\r\nx") << qsizetype(8) << QStringList { "12345678", "x" } << false;
        QTest::newRow("a line over the limit fails, earlier lines stay")
            << QByteArray("ab\n123456789\nc\n") << qsizetype(8) << QStringList { "ab" } << true;
        QTest::newRow("an unfinished last line over the limit")
            << QByteArray("ab\n123456789") << qsizetype(8) << QStringList { "ab" } << true;
        // One such character takes three bytes and fits within five; two take six and fail, though
        // they are only two characters.
        QTest::newRow("the limit counts bytes, not characters")
            << QStringLiteral("猫\n猫猫\n").toUtf8() << qsizetype(5) << QStringList { QStringLiteral("猫") } << true;
    }

    void sameLinesHoweverCut()
    {
        QFETCH(QByteArray, body);
        QFETCH(qsizetype, limit);
        QFETCH(QStringList, lines);
        QFETCH(bool, tooLong);
        const Outcome expected { lines, tooLong };

        QCOMPARE(describe(read(body, {}, limit)), describe(expected));
        // Both ends are included, so cuts at 0 and at the body's size are tried as well. The inner
        // loop starts at i, which also covers two cuts at the same place.
        for (qsizetype i = 0; i <= body.size(); ++i) {
            const Outcome once = read(body, { i }, limit);
            QVERIFY2(once == expected, qPrintable(QStringLiteral("cut at %1: %2").arg(i).arg(describe(once))));
            for (qsizetype j = i; j <= body.size(); ++j) {
                const Outcome twice = read(body, { i, j }, limit);
                QVERIFY2(twice == expected,
                    qPrintable(QStringLiteral("cut at %1 and %2: %3").arg(i).arg(j).arg(describe(twice))));
            }
        }
        // Cuts at 1 to size - 1 leave pieces of one byte. A body of zero or one byte yields no
        // cuts and is simply read whole again.
        QList<qsizetype> everyByte;
        for (qsizetype i = 1; i < body.size(); ++i)
            everyByte.append(i);
        QCOMPARE(describe(read(body, everyByte, limit)), describe(expected));
    }

    // An unfinished line over the limit fails while it is still arriving:
    // the reader neither waits for its end nor keeps its bytes.
    void overlongLineFailsBeforeItEnds()
    {
        // The numbers are chosen to cross the limit on the second piece: the open line holds 6
        // bytes of "data: ", then 518, then 1030, which is over 1024.
        EventStreamReader reader(1024);
        reader.append("data: {\"text\":\"a\"}\ndata: ");
        QCOMPARE(reader.nextLine(), std::optional<QString>(QStringLiteral("data: {\"text\":\"a\"}")));
        const QByteArray piece(512, 'x');
        reader.append(piece);
        // An empty result means either "no full line yet" or "failed", so lineTooLong has to be
        // asked to tell them apart.
        QVERIFY(!reader.nextLine());
        QVERIFY(!reader.lineTooLong());
        reader.append(piece);
        QVERIFY(!reader.nextLine());
        QVERIFY(reader.lineTooLong());
        // The failure is final: neither the break that would have ended the long line nor the
        // complete line after it brings the reader back.
        reader.append("\ndata: more\n");
        QVERIFY(!reader.nextLine());
        QVERIFY(reader.lineTooLong());
    }
};

SORVEX_TEST_MAIN(EventStreamReaderTest)
#include "tst_eventstreamreader.moc"
