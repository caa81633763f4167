/*
 * Exercises the mapping between JSON and plain structs that describe their own fields. Inner and
 * Sample list their keys through jsonFields, and the tests pass JSON through Json::decode and
 * Json::encode to check values, defaults, key matching, rejected input and error text. Decoding is
 * tried on parsed objects, on objects built key by key and on raw bytes, and failures are expected
 * as DecodeError or EncodeError.
 */
#include "Shared/Json.h"
#include "TestMain.h"

#include <QJsonDocument>

namespace {
// Its only field is required, so one list element without a usable name is enough to make the
// surrounding Sample fail.
struct Inner {
    QString name;
    static auto jsonFields() { return std::tuple { Json::required("name", &Inner::name) }; }
};

// Mixes required, defaulted and optional fields over scalars, a list of records and an optional
// list, so one type reaches each kind of field the tests need.
struct Sample {
    QString id;
    qint64 count = 0;
    bool flag = false;
    double ratio = 0;
    std::optional<QString> note;
    QString role;
    QList<Inner> items;
    std::optional<QList<qint64>> numbers;

    // Ties each key to a member pointer and says what absence means. The default of 1.5 for ratio
    // differs from the member's initial 0, so a test can tell that the decoder applied it.
    static auto jsonFields()
    {
        return std::tuple { Json::required("id", &Sample::id), Json::required("count", &Sample::count),
            Json::defaulted("flag", &Sample::flag, false), Json::defaulted("ratio", &Sample::ratio, 1.5),
            Json::optional("note", &Sample::note), Json::defaulted("role", &Sample::role, QStringLiteral("user")),
            Json::defaulted("items", &Sample::items, QList<Inner> {}), Json::optional("numbers", &Sample::numbers) };
    }
};

// Text that is not a JSON object comes back as an empty object without an error, so callers must
// pass a well-formed object. An array needs the handling in rejects().
QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

/// The same object built key by key, as code builds one, instead of parsed.
QJsonObject rebuilt(const QJsonObject& parsed)
{
    QJsonObject object;
    for (auto it = parsed.begin(); it != parsed.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Shows five fields, with "-" for an absent note. Tests that depend on ratio, items or numbers
// must check those separately, because a difference there does not appear in this text.
QString describe(const Sample& s)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(s.id)
        .arg(s.count)
        .arg(s.flag ? QStringLiteral("true") : QStringLiteral("false"), s.note.value_or(QStringLiteral("-")), s.role);
}
} // namespace

class JsonTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesCompleteRecord()
    {
        // The input also holds "unknown" at the top and "extra" inside an item: keys that no field
        // claims are ignored at both levels.
        const Sample s = Json::decode<Sample>(parse(
            R"({"id":"a","count":9007199254740993,"flag":true,"ratio":0.25,"note":"n","role":"admin",
                "items":[{"name":"x"},{"name":"y","extra":1}],"numbers":[1,2],"unknown":{"deep":[1]}})"));
        QCOMPARE(s.id, QStringLiteral("a"));
        // Beyond 2^53: an integer must not pass through double.
        QCOMPARE(s.count, Q_INT64_C(9007199254740993));
        QVERIFY(s.flag);
        QCOMPARE(s.ratio, 0.25);
        QCOMPARE(s.note, std::optional<QString>(QStringLiteral("n")));
        QCOMPARE(s.role, QStringLiteral("admin"));
        QCOMPARE(s.items.size(), 2);
        QCOMPARE(s.items[1].name, QStringLiteral("y"));
        QCOMPARE(s.numbers->size(), 2);
    }

    void defaultsApplyOnlyWhenAbsentOrNull()
    {
        // Role and note are null, while flag, ratio, items and numbers are missing. Both cases
        // must end alike: the default for a defaulted field, no value for an optional one.
        const Sample s = Json::decode<Sample>(parse(R"({"id":"a","count":1,"role":null,"note":null})"));
        QCOMPARE(s.flag, false);
        QCOMPARE(s.ratio, 1.5);
        QCOMPARE(s.role, QStringLiteral("user"));
        QVERIFY(!s.note);
        QVERIFY(s.items.isEmpty());
        QVERIFY(!s.numbers);
    }

    // Each field is found by its exact key whatever else the object holds.
    void findsFieldsAmongOtherKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only its own keys")
            << QByteArray(R"({"id":"a","count":1,"flag":true,"note":"n"})") << QStringLiteral("a 1 true n user");
        QTest::newRow("other keys between")
            << QByteArray(R"({"a":1,"id":"a","idx":2,"count":1,"countx":3,"flag":true,"i":0,"note":"n","zzz":1})")
            << QStringLiteral("a 1 true n user");
        // The near misses differ by case, a trailing space, a missing letter or an added one. If
        // one of them matched, the id would change or the "-" for note would be replaced.
        QTest::newRow("keys that nearly match")
            << QByteArray(R"({"Id":"x","id ":"y","id":"a","count":1,"Note":"z","not":"w","notes":"v"})")
            << QStringLiteral("a 1 false - user");
        // "rolé" has as many characters as "role" and "idé" starts with "id", so neither equal
        // length nor a shared prefix may pass for a match.
        QTest::newRow("keys beyond ASCII") << QByteArray(R"({"idé":"x","id":"a","名字":"y","count":1,"rolé":"z"})")
                                           << QStringLiteral("a 1 false - user");
        QTest::newRow("escaped key") << QByteArray(R"({"\u0069d":"a","count":1,"role":"r"})")
                                     << QStringLiteral("a 1 false - r");
        // The key is "note" plus a NUL character. A comparison that stopped at the NUL would take
        // it for note and show x instead of "-".
        QTest::newRow("key with a NUL") << QByteArray(R"({"id":"a","count":1,"note\u0000":"x"})")
                                        << QStringLiteral("a 1 false - user");
        QTest::newRow("repeated key, the last kept")
            << QByteArray(R"({"id":"a","count":1,"note":"x","note":"y"})") << QStringLiteral("a 1 false y user");
        // The closing brace is left off so the loop can append k0 to k39, each with its own number
        // as value; the row adds the brace. Three wanted keys then sit among forty others.
        QByteArray many = R"({"id":"a","count":7,"note":"n")";
        for (int i = 0; i < 40; ++i)
            many += QStringLiteral(R"(,"k%1":%1)").arg(i).toUtf8();
        QTest::newRow("mostly other keys") << many + '}' << QStringLiteral("a 7 false n user");
    }
    void findsFieldsAmongOtherKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const QJsonObject parsed = QJsonDocument::fromJson(json).object();
        // Malformed JSON in a row would turn into an empty object; this reports it here rather
        // than as a puzzling decode error.
        QVERIFY(!parsed.isEmpty());
        QCOMPARE(describe(Json::decode<Sample>(QJsonValue(parsed))), expected);
        QCOMPARE(describe(Json::decode<Sample>(QJsonValue(rebuilt(parsed)))), expected);
    }

    // Elements of one list need not share their keys.
    void readsListElementsOfDifferentShapes()
    {
        // The second element puts count before id and the two inner items differ in their keys, so
        // positions found for one element cannot be reused unchecked for the next.
        const auto list = Json::decode<QList<Sample>>(QJsonDocument::fromJson(QByteArray(R"([
            {"id":"a","count":1,"note":"n","items":[{"name":"x"},{"extra":1,"name":"y"}]},
            {"count":2,"id":"b","zz":0},
            {"id":"c","count":3,"note":null,"role":"r","flag":true,"ratio":2}])"))
                                                          .array());
        QCOMPARE(list.size(), 3);
        QCOMPARE(describe(list[0]), QStringLiteral("a 1 false n user"));
        QCOMPARE(list[0].items.size(), 2);
        QCOMPARE(list[0].items[1].name, QStringLiteral("y"));
        QCOMPARE(describe(list[1]), QStringLiteral("b 2 false - user"));
        QVERIFY(list[1].items.isEmpty());
        QCOMPARE(describe(list[2]), QStringLiteral("c 3 true - r"));
        // The input is the whole number 2: a double field accepts a number written without a
        // fraction.
        QCOMPARE(list[2].ratio, 2.0);
    }

    void rejects_data()
    {
        // There is no column for a result, as each row must throw. Apart from its one defect a row
        // is kept valid, so that the defect is what causes the error.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("required missing") << QByteArray(R"({"count":1})");
        QTest::newRow("required null") << QByteArray(R"({"id":null,"count":1})");
        QTest::newRow("string given a number") << QByteArray(R"({"id":5,"count":1})");
        QTest::newRow("integer given a string") << QByteArray(R"({"id":"a","count":"1"})");
        QTest::newRow("integer given a fraction") << QByteArray(R"({"id":"a","count":1.5})");
        // 1e30 is a whole number, but far above the signed 64-bit maximum of about 9.2e18, so it
        // must be refused rather than clamped or wrapped.
        QTest::newRow("integer beyond 64 bits") << QByteArray(R"({"id":"a","count":1e30})");
        QTest::newRow("bool given a number") << QByteArray(R"({"id":"a","count":1,"flag":1})");
        // Only null or absence counts as "no value" for an optional; a present value of the wrong
        // type is an error, and the same holds for defaulted fields.
        QTest::newRow("optional of wrong type") << QByteArray(R"({"id":"a","count":1,"note":false})");
        QTest::newRow("defaulted of wrong type") << QByteArray(R"({"id":"a","count":1,"role":3})");
        QTest::newRow("one bad list element")
            << QByteArray(R"({"id":"a","count":1,"items":[{"name":"x"},{"name":2}]})");
        // Null may stand for an absent field, but not for a list element, which has no default to
        // fall back on.
        QTest::newRow("null list element") << QByteArray(R"({"id":"a","count":1,"items":[null]})");
        QTest::newRow("list given an object") << QByteArray(R"({"id":"a","count":1,"items":{}})");
        QTest::newRow("record given an array") << QByteArray(R"([{"id":"a","count":1}])");
    }
    void rejects()
    {
        QFETCH(QByteArray, json);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // The array is kept as an array. Calling object() on such a document would give an empty
        // object, and the last row would then fail for a missing id instead of for its shape.
        const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        QVERIFY_THROWS_EXCEPTION(Json::DecodeError, Json::decode<Sample>(value));
    }

    void errorNamesThePath()
    {
        try {
            Json::decode<Sample>(parse(R"({"id":"a","count":1,"items":[{"name":"x"},{}]})"));
            QFAIL("expected a decode error");
        } catch (const Json::DecodeError& e) {
            // The path runs from the outside in: the field, the zero-based index, the inner field,
            // then the reason. Element 0 is valid, so [1] shows that the index is that of the
            // failing element.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("items: [1]: name: missing"));
        }
    }

    void encodesLeavingAbsentOptionalsOut()
    {
        Sample s;
        s.id = QStringLiteral("a");
        s.count = Q_INT64_C(9007199254740993);
        const QJsonObject o = Json::encode(s);
        QVERIFY(!o.contains(QStringLiteral("note")));
        QVERIFY(!o.contains(QStringLiteral("numbers")));
        QCOMPARE(o.value(QStringLiteral("count")).toInteger(), Q_INT64_C(9007199254740993));
        QCOMPARE(Json::decode<Sample>(QJsonValue(o)).id, s.id);

        // JSON has no number for NaN, so encoding has to throw instead of writing something that
        // would not read back as the same value.
        s.ratio = std::nan("");
        QVERIFY_THROWS_EXCEPTION(Json::EncodeError, Json::encode(s));
    }

    void parseRejectsNonJson()
    {
        // This overload takes raw bytes and parses them first. A syntax error surfaces as the same
        // DecodeError as a wrong shape, so callers have one type to catch.
        QVERIFY_THROWS_EXCEPTION(Json::DecodeError, Json::decode<Sample>(QByteArray("<html>")));
        QCOMPARE(Json::decode<Sample>(QByteArray(R"({"id":"a","count":2})")).count, 2);
    }
};

SORVEX_TEST_MAIN(JsonTest)
#include "tst_json.moc"
